// Windows: the library's entry starts the application object, which asks for Windows
// Sockets 1.1 and accepts nothing but exactly 1.1.
#include <winsock2.h>
#include <windows.h>

#include "message.h"
#include "pluginapp.h"

enum { IDS_SOCKETS_INIT_FAILED = 101 };

static HINSTANCE g_hModule = nullptr;

bool CPluginApp::InitInstance() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(1, 1), &data) == 0) {
    if (data.wVersion == MAKEWORD(1, 1)) {
      m_bSocketsStarted = true;
      return true;
    }
    WSACleanup();
  }
  char text[256] = "";
  if (LoadStringA(g_hModule, IDS_SOCKETS_INIT_FAILED, text, sizeof text) <= 0)
    lstrcpynA(text, "Windows Sockets could not be started.", sizeof text);
  showmessage(text);
  return false;
}

void CPluginApp::ExitInstance() {
  if (m_bSocketsStarted) WSACleanup();
  m_bSocketsStarted = false;
}

// The C++ run-time has constructed the static application object before this runs.
extern "C" BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID) {
  CPluginApp *app = CPluginApp::Current();
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      g_hModule = hModule;
      DisableThreadLibraryCalls(hModule);
      if (app && !app->InitInstance()) {
        app->ExitInstance();
        return FALSE;
      }
      break;
    case DLL_PROCESS_DETACH:
      if (app) app->ExitInstance();
      break;
  }
  return TRUE;
}
