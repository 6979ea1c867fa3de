// The sanitizer settings every fuzz target runs with, also when started by hand to replay a
// finding. The module turns allocation failure into silent results, so allocations larger than
// 1 GiB are refused (answered null) instead of reported; libFuzzer's -rss_limit_mb (see
// run-fuzzer.sh) bounds the rest. ASAN_OPTIONS and UBSAN_OPTIONS in the environment still win.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=1024:halt_on_error=1:detect_leaks=1";
}

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
