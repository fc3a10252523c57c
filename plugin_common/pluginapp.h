// The plug-in's application object: one static instance per library, built when the host
// loads the library. Starting it brings up Windows Sockets 1.1 on Windows; when that fails,
// the user is told and the library refuses to load.
#pragma once

class CPluginApp {
 public:
  CPluginApp();
  virtual ~CPluginApp();
  CPluginApp(const CPluginApp &) = delete;
  CPluginApp &operator=(const CPluginApp &) = delete;

  virtual bool InitInstance();
  virtual void ExitInstance();

  static CPluginApp *Current();   // the library's instance, or null before construction

 private:
  bool m_bSocketsStarted = false;
};
