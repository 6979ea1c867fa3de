// A loadable library that is no module: it lacks getModuleProperties and makeModule.
#if defined(_WIN32)
extern "C" __declspec(dllexport) int notAModule() { return 0; }
#else
extern "C" __attribute__((visibility("default"))) int notAModule() { return 0; }
#endif
