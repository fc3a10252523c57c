/*
** The application object and the program's entry point. The command line is not read and
** the tool keeps no settings of its own.
*/
#include "setupapp.h"
#include "setupdlg.h"

SetupFolders g_SetupFolders;
CSetupApp theApp;

CSetupApp::CSetupApp() : m_hInstance(GetModuleHandleA(nullptr)), m_pMainWnd(nullptr) {
  loadsetupfolders(&g_SetupFolders);
}

BOOL CSetupApp::InitInstance() {
  /* Dialog controls draw themselves in three dimensions on every system this runs on, so
  ** there is nothing to switch on here. */
  CSetupDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  theApp.InitInstance();
  return 0;
}
