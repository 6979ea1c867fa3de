# semhost validate, one row per behaviour: our own module (which passes every check, with the one
# WARN its "Use File?" pin gives), each broken module with the check its fault must fail, and the
# run's choices. Rows of semhost_validate_test (see validate_test.cmake) also check that
# the run ends with the summary line and leaves both reports.

# semhost_validate_test(NAME STATUS ARGS... EXPECT VERDICT CHECK REASON [SETTINGS -DVAR=VALUE...])
function(semhost_validate_test name)
  cmake_parse_arguments(PARSE_ARGV 1 t "" "STATUS" "ARGS;EXPECT;SETTINGS")
  list(GET t_EXPECT 0 verdict)
  list(GET t_EXPECT 1 check)
  list(GET t_EXPECT 2 reason)
  string(JOIN "|" run ${semhost_run} validate ${t_ARGS})
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} "-DRUN=${run}" -DWORK_DIR=${semhost_scratch}/${name}
                   -DSTATUS=${t_STATUS} -DVERDICT=${verdict} -DCHECK=${check} "-DREASON=${reason}"
                   ${t_SETTINGS} -P ${CMAKE_CURRENT_LIST_DIR}/validate_test.cmake)
endfunction()

# Where semhost cannot count allocation calls (the Windows build, the sanitizers' allocators),
# no-allocation is skipped; under a sanitizer lifecycle-memory too, having no heap reading.
set(module_skips 0)
if(WIN32)
  set(uncounted "allocation calls are counted by the Linux builds of semhost only")
  set(module_skips 1)
elseif(VORNEL_SANITIZERS MATCHES "(address|thread|memory)")
  set(uncounted "this semhost is built with a sanitizer, whose allocator semhost cannot interpose")
  set(unmeasured "no reading of the heap in use is available here")
  set(module_skips 2)
endif()

# --- our own module, at every strictness, isolated and in one process

semhost_validate_test(semhost_validate_module STATUS 0 ARGS --seed 1 --bit-exact ${module}
  EXPECT WARN declared-defaults
         "\"Use File\\?\" declares default 0 \\(No\\) but its variable holds 1 \\(Yes\\) after open\n"
  SETTINGS "-DSUMMARY=^[0-9]+ passed, 0 failed, ${module_skips} skipped, 1 warnings$")
semhost_validate_test(semhost_validate_module_in_process STATUS 0
  ARGS --seed 2 --in-process ${module}
  EXPECT PASS parameter-storm "every pin's edge values, then 3000 random steps of seed 2 survived"
  SETTINGS "-DSUMMARY=^[0-9]+ passed, 0 failed, ${module_skips} skipped, 1 warnings$"
           "-DSTDOUT_MATCH=all in this process")
semhost_validate_test(semhost_validate_module_strictness_1 STATUS 0
  ARGS --seed 3 --strictness 1 ${module}
  EXPECT PASS block-bounds "12 block sizes up to 8192"
  SETTINGS "-DSTDOUT_ABSENT=parameter-storm|process-speed|lifecycle-memory|data-file-round-trip")
# The storm at strictness 3 takes longer than the default call limit, its calls each far less.
# Its longest call, a "Queue Length" of about 115 million slots, takes 0.4-0.7 s; under the
# sanitizers, which fill new memory, it takes over 2 s, so that build gives calls more time.
set(storm_call_limit)
if(VORNEL_SANITIZERS)
  set(storm_call_limit --call-timeout-ms 20000)
endif()
semhost_validate_test(semhost_validate_module_strictness_3 STATUS 0
  ARGS --seed 4 --strictness 3 --only parameter-storm,data-file-round-trip ${storm_call_limit}
       ${module}
  EXPECT PASS data-file-round-trip "12 states saved on close"
  SETTINGS "-DSTDOUT_MATCH=PASS  parameter-storm: every pin's edge values, then 30000 random steps")

# --- the test modules, correct modules unlike ours: no FAIL at any strictness. Their arithmetic
# gives other bits under other floating-point modes, which float-modes reports as a WARN.
foreach(test_module AllPinTypes TwoTypes RampGenerator OnePoleFilter RepeatedOutputs LeftOutPins
                    LeftOutPinsWithVariables)
  foreach(strictness 1 2 3)
    semhost_validate_test(semhost_validate_${test_module}_strictness_${strictness} STATUS 0
      ARGS --seed 1 --strictness ${strictness} $<TARGET_FILE:test_module_${test_module}>
      EXPECT WARN float-modes "under [a-z -]+, output \"[^\"]+\" sample [0-9]+ of block "
      SETTINGS "-DSUMMARY=^[0-9]+ passed, 0 failed, ")
  endforeach()
endforeach()

# A library of several types: the checks of the whole library once, then every type's checks under
# a header naming it, all counted in one summary line (4 + 2 x 14 results at strictness 1).
semhost_validate_test(semhost_validate_TwoTypes_every_type STATUS 0
  ARGS --seed 1 --strictness 1 $<TARGET_FILE:test_module_TwoTypes>
  EXPECT PASS pin-descriptions "4 pins described alike twice"
  SETTINGS -DMODULE_TYPE=1 -DRESULTS=32
           "-DSTDOUT_MATCH=\nPASS  make-refused: 2 module types[^\n]*\nmodule type 0 of 2, \"Two Types: Adder\" \\(semhost test: two types, adder\\):\nPASS  host-record: [^\n]*\n(.*\n)?module type 1 of 2, \"Two Types: Sign\" \\(semhost test: two types, sign\\):\nPASS  host-record: ")
# A fault of type 1 alone fails type 1's check, type 0's passing; the types are asked for in a
# process of their own when library-loads is not chosen.
semhost_validate_test(semhost_validate_TwoTypes_fault_in_type_1 STATUS 1
  ARGS --seed 1 --only block-bounds $<TARGET_FILE:test_module_TwoTypesSignFault>
  EXPECT FAIL block-bounds
         "block of 0 at offset 0: output \"Out\" written 1 sample\\(s\\) past the block"
  SETTINGS -DMODULE_TYPE=1 -DRESULTS=2 "-DSUMMARY=^1 passed, 1 failed, 0 skipped, 0 warnings$"
           "-DSTDOUT_MATCH=\nmodule type 0 of 2, [^\n]*\nPASS  block-bounds: [^\n]*\nmodule type 1 of 2, [^\n]*\nFAIL  block-bounds: ")

# --- each broken module: the check its fault fails, the others going on

# validate_fault(FAULT VERDICT CHECK REASON [extra validate arguments])
function(validate_fault fault verdict check reason)
  set(status 1)
  if(NOT verdict STREQUAL FAIL)
    set(status 0)
  endif()
  semhost_validate_test(semhost_validate_${fault} STATUS ${status}
    ARGS --seed 1 ${ARGN} $<TARGET_FILE:broken_${fault}> EXPECT ${verdict} ${check} "${reason}")
endfunction()

# A check's process meets a crash with the system's default action, sanitizers or not: semhost
# names the signal.
if(WIN32)
  set(crash "crashed with exception 0xC0000005 \\(access violation\\)")
else()
  set(crash "crashed with SIGSEGV \\(Segmentation fault\\)")
endif()

validate_fault(none SKIP data-file-round-trip "the module has no text pin")
validate_fault(scribbles-refused-description FAIL pin-descriptions
               "index 2 \\(no pin\\) wrote the record")
validate_fault(writes-past-block FAIL block-bounds
               "block of 0 at offset 0: output \"Output\" written 1 sample\\(s\\) past the block")
validate_fault(writes-before-block FAIL block-bounds
               "block of 0 at offset 1: output \"Output\" written 1 sample\\(s\\) before the block")
validate_fault(writes-into-input FAIL block-bounds
               "block of 1 at offset 0: input \"Input\" buffer modified at index 0")
validate_fault(crashes-at-11025-hz FAIL sample-rates "${crash}")
# A hang is ended by the call limit, naming the call, long before the check's whole limit; with
# no call limit, by the whole limit.
validate_fault(hangs-at-offset-100 FAIL block-bounds "timed out after 3000 ms"
               --call-timeout-ms 0 --timeout-ms 3000)
semhost_validate_test(semhost_validate_hangs-at-offset-100_call_limit STATUS 1
  ARGS --seed 1 --call-timeout-ms 500 --timeout-ms 60000 $<TARGET_FILE:broken_hangs-at-offset-100>
  EXPECT FAIL block-bounds
         "the process entry did not return within 500 ms \\(0 samples at offset 100\\)"
  SETTINGS -DCALL_TIMEOUT_MS=500)
validate_fault(outputs-nan FAIL finite-output
               "output \"Output\" sample 0 of block 0 \\(blocks of 1\\) is 0x[0-9A-F]+ \\(NaN\\)")
if(DEFINED uncounted)
  validate_fault(allocates-in-process SKIP no-allocation "${uncounted}")
else()
  validate_fault(allocates-in-process FAIL no-allocation
                 "block 0 of 1 samples \\(inputs not announced\\) made allocation calls: 1 malloc, 1 free")
endif()
validate_fault(reverses-block FAIL shared-buffers "with \"Output\" on the buffer of \"Input\", ")
# Other bits under another mode are IEEE arithmetic, a WARN, unless --bit-exact asks for a FAIL.
validate_fault(scales-by-a-tenth WARN float-modes
               "under [a-z -]+, output \"Output\" sample [^\n]* \\(with --bit-exact this fails\\)\n")
semhost_validate_test(semhost_validate_scales-by-a-tenth_bit_exact STATUS 1
  ARGS --seed 1 --bit-exact --only float-modes $<TARGET_FILE:broken_scales-by-a-tenth>
  EXPECT FAIL float-modes "under [a-z -]+, output \"Output\" sample [0-9]+ of block [0-9]+ \\(blocks of [0-9]+\\) is 0x[0-9A-F]+, in the default mode 0x[0-9A-F]+\n")
validate_fault(leaves-mxcsr-changed FAIL float-modes
               "the process entry left the floating-point control state changed: MXCSR control 0x1F80, x87 control word 0x[0-9A-F]+ before, MXCSR control 0x9F80, ")
validate_fault(is-slow WARN process-speed "[^\n]* times a plain copy [^\n]*: more than 100 times slower than the copy\n")
# The limit of 100 plain copies, met by modules that make that copy 50 and 300 times (a copy made
# again and again costs less than the check's reference): measured 29-48 and 181-277 times on
# every build, wine and the sanitizers included, 16 at once beside 10 busy loops on 15 cores.
validate_fault(copies-50-times PASS process-speed "[^\n]* times a plain copy of the same buffers [^:\n]*\n")
validate_fault(copies-300-times WARN process-speed "[^\n]* times a plain copy [^\n]*: more than 100 times slower than the copy\n")
if(WIN32)  # the loader catches the crash in the DLL's initialisation and refuses the DLL
  validate_fault(crashes-when-loaded FAIL library-loads
                 "the module does not load: cannot load [^\n]*Broken-crashes-when-loaded.sem: ")
else()
  validate_fault(crashes-when-loaded FAIL library-loads "${crash}")
endif()
validate_fault(changes-version-per-call FAIL properties-stable
               "call 2 of getModuleProperties\\(0\\) answered differently from the first")
validate_fault(writes-refused-properties FAIL properties-refused
               "getModuleProperties\\(1\\) wrote fields of the record")
validate_fault(makes-any-kind FAIL make-refused "makeModule\\(0, 0\\) made an instance")
validate_fault(processes-before-open FAIL host-record
               "before open the process entry is not empty: output \"Output\" written at index 0")
validate_fault(command-13-per-instance FAIL command-13
               "two instances got different records from command 13")
validate_fault(answers-unknown-commands FAIL unknown-commands "command -1 answered -1")
validate_fault(close-answers-0 FAIL close "command 1 answered 0")
if(DEFINED unmeasured)
  validate_fault(keeps-closed-instances SKIP lifecycle-memory "1000 cycles ran, but ${unmeasured}")
else()
  validate_fault(keeps-closed-instances FAIL lifecycle-memory
                 "[^\n]* grew by [0-9]+ bytes over 1000 cycles after a warm-up of 100")
endif()
# A storm's failure names where it was and the last values set, with the command that repeats it.
set(repeat "repeat with: semhost validate --only parameter-storm --seed 1 --strictness 2 --sample-rates 44100 --module 0 [^\n]*Broken-")
validate_fault(crashes-on-value-event FAIL parameter-storm
               "${crash}; in random step [0-9]+, the last values set: none; ${repeat}crashes-on-value-event.sem\n")
validate_fault(crashes-above-100 FAIL parameter-storm
               "${crash}; in the sweep of edge values, the last values set: \"Gain\" = inf; ${repeat}crashes-above-100.sem\n")
validate_fault(hangs-below-minus-100 FAIL parameter-storm
               "the event entry did not return within 500 ms; in the sweep of edge values, the last values set: \"Gain\" = -inf; ${repeat}hangs-below-minus-100.sem\n"
               --call-timeout-ms 500)
# The storm's process has 1 GiB of memory, in one process for the storm's length too: a module
# that must have 1.5 GiB crashes. Not under the sanitizers, which are given no such limit, nor
# under wine, which ignores a job object's limits on memory and CPU time (wine 8: a 512 MiB
# commit passes a limit of 256 MiB).
if(NOT WIN32 AND NOT VORNEL_SANITIZERS)
  validate_fault(wants-1536-mib-above-100 FAIL parameter-storm
                 "${crash}; in the sweep of edge values, the last values set: \"Gain\" = inf; ")
  semhost_cli_test(semhost_validate_in_process_storm_limits STATUS 1
    ARGS validate --in-process --seed 1 --only parameter-storm
         $<TARGET_FILE:broken_wants-1536-mib-above-100>
    SETTINGS "-DSTDERR_MATCH=^FAIL  parameter-storm: the module crashed \\(SIGSEGV, seed 1\\)\n$")
endif()
# That command quotes a module path as a shell reads it.
if(WIN32)
  set(odd_word "\"[^\"\n]*/odd path/Broken it's[.]sem\"")
else()
  set(odd_word "'[^'\n]*/odd path/Broken it'.''s[.]sem'")
endif()
semhost_validate_test(semhost_validate_storm_repeat_quotes_path STATUS 1
  ARGS --seed 1 --only parameter-storm "${broken_odd_path}"
  EXPECT FAIL parameter-storm
         "${crash}; in the sweep of edge values, the last values set: \"Gain\" = inf; repeat with: semhost validate --only parameter-storm --seed 1 --strictness 2 --sample-rates 44100 --module 0 ${odd_word}\n")
validate_fault(sends-bad-request-0 FAIL requests
               "command 0 sent request 0 for table index 99, which the module's table of 2 pins does not have")
validate_fault(changes-routine-unannounced FAIL process-announced
               "command 0 changed the process entry without request 22")
validate_fault(truncates-saved-state FAIL data-file-round-trip
               "after 8 blocks saved and loaded, output \"Output\" sample 0 of block 0 after the load is 0; the instance that went on gave 0.609375")

# In one process a crash ends the run, naming the check (the sanitizers report crashes their way).
if(NOT VORNEL_SANITIZERS)
  semhost_cli_test(semhost_validate_in_process_crash STATUS 1
    ARGS validate --in-process --seed 1 --only sample-rates $<TARGET_FILE:broken_crashes-at-11025-hz>
    SETTINGS "-DSTDERR_MATCH=^FAIL  sample-rates: the module crashed \\((SIGSEGV|unhandled exception), seed 1\\)\n$")
endif()

# A file that is no module is the user's to fix: one line, status 2, before any check runs.
semhost_cli_test(semhost_validate_not_a_module STATUS 2 ARGS validate ${golden}/info_module.txt
  SETTINGS -DSTDERR_LINES=1 "-DSTDERR_MATCH=^semhost: [^\n]*info_module.txt: ")

# --- choices: which checks, how often, with which sizes and rates

semhost_validate_test(semhost_validate_only_skip STATUS 0
  ARGS --only close --only pin-descriptions,command-13 --skip command-13 ${module}
  EXPECT PASS pin-descriptions "7 pins described alike twice"
  SETTINGS "-DSUMMARY=^2 passed, 0 failed, 0 skipped, 0 warnings$")
# --repeat, and the storm chosen by its former name random-storm.
semhost_validate_test(semhost_validate_repeat STATUS 0
  ARGS --seed 7 --repeat 2 --only random-storm ${module}
  EXPECT PASS parameter-storm "every pin's edge values, then 3000 random steps of seed 7 survived"
  SETTINGS "-DSUMMARY=^2 passed, 0 failed, 0 skipped, 0 warnings$"
           "-DSTDOUT_MATCH=round 1 of 2, seed 7 \\(repeat with --seed 7\\)\nPASS[^\n]*\nround 2 of 2, seed [0-9]+ \\(repeat with --seed [0-9]+\\)\nPASS  parameter-storm: every pin's edge values, then 3000 random steps of seed [0-9]+")
semhost_validate_test(semhost_validate_sizes_and_rates STATUS 0
  ARGS --block-sizes " 0, 5" --sample-rates 48000,96000 --only block-bounds,sample-rates,finite-output
       ${module}
  EXPECT PASS sample-rates "blocks of 256 clean at 48000 Hz, 96000 Hz\n"
  SETTINGS "-DSTDOUT_MATCH=PASS  block-bounds: 2 block sizes up to 5 [^\n]*\nPASS  sample-rates[^\n]*\nPASS  finite-output: 16 blocks of each of 1 block size from 5 to 5,")

semhost_cli_test(semhost_validate_list STATUS 0 ARGS validate --list
  SETTINGS "-DSTDOUT_MATCH=\n  block-bounds +1  blocks of every size at offsets 0 to 100 [^\n]*\n"
           "-DSTDOUT_MATCH_ALSO=\n  parameter-storm +2  ")
semhost_cli_test(semhost_validate_unknown_check STATUS 2 ARGS validate --only nope ${module}
  SETTINGS -DSTDERR_LINES=1 "-DSTDERR_MATCH=^semhost: there is no check \"nope\"; the checks are library-loads, ")
semhost_cli_test(semhost_validate_bad_block_size STATUS 2
  ARGS validate --block-sizes 64,65537 ${module}
  SETTINGS "-DSTDERR_MATCH=^semhost: --block-sizes takes whole numbers from 0 to 65536 separated by commas, not \"65537\"")
semhost_cli_test(semhost_validate_bad_rate STATUS 2 ARGS validate --sample-rates 0 ${module}
  SETTINGS "-DSTDERR_MATCH=^semhost: --sample-rates takes rates in Hz above 0 and up to 10000000 separated by commas, not \"0\"")
semhost_cli_test(semhost_validate_report_nowhere STATUS 2
  ARGS validate --report gone/report.json ${module}
  SETTINGS -DSTDERR_LINES=1 "-DSTDERR_MATCH=--report gone/report.json: there is no directory gone")
