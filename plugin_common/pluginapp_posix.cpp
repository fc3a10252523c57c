// POSIX: BSD sockets need no start-up step, so there is nothing that can refuse the load.
#include "pluginapp.h"

bool CPluginApp::InitInstance() { return true; }

void CPluginApp::ExitInstance() {}
