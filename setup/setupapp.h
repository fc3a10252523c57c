/*
** The setup tool's application object: it computes the folder set when it is constructed,
** before any window exists, and runs the setup dialog from InitInstance.
*/
#ifndef ONDREL_SETUP_SETUPAPP_H
#define ONDREL_SETUP_SETUPAPP_H

#include "setupfolders.h"

#include <windows.h>

class CSetupDlg;

class CSetupApp {
public:
  CSetupApp();
  virtual ~CSetupApp() {}

  /* Runs the dialog; always FALSE, so the tool ends when the dialog closes. */
  virtual BOOL InitInstance();

  HINSTANCE m_hInstance;
  CSetupDlg* m_pMainWnd;
};

/* The one application object and the process-wide folder set that it fills. */
extern CSetupApp theApp;
extern SetupFolders g_SetupFolders;

#endif
