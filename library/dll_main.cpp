#include <windows.h>

// The load and unload notification: reports success for every reason and does nothing else, so
// loading and unloading the library never runs module code.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
