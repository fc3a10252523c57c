// Registration of the library's one application object.
#include "pluginapp.h"

static CPluginApp *g_pApp = nullptr;

CPluginApp::CPluginApp() { g_pApp = this; }

CPluginApp::~CPluginApp() {
  if (g_pApp == this) g_pApp = nullptr;
}

CPluginApp *CPluginApp::Current() { return g_pApp; }
