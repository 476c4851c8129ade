// A DLL named dbghelp.dll that an attacker might place in the application or working folder: it
// exports nothing and marks the process environment when it is loaded.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    ::SetEnvironmentVariableW(L"QARN_PLANTED_DBGHELP_LOADED", L"1");
  }
  return TRUE;
}
