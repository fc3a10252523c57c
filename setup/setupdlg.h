/*
** The setup dialog: a modal dialog from template IDD_SETUP_DIALOG with three registration
** boxes, the Uninstall box and the two buttons. A thin class over DialogBoxParamA; the
** dialog procedure hands each message it handles to the matching member.
*/
#ifndef ONDREL_SETUP_SETUPDLG_H
#define ONDREL_SETUP_SETUPDLG_H

#include <windows.h>

/* TRUE until the Quick Launch probe at the dialog start finds the folder unusable. */
extern BOOL QuickLaunchUsable;

class CSetupDlg {
public:
  CSetupDlg();   /* loads both icons; no parent window */
  virtual ~CSetupDlg();

  INT_PTR DoModal();
  HWND GetSafeHwnd() const { return m_hWnd; }

protected:
  virtual void DoDataExchange() {}   /* no member is bound to a control */
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  void OnPaint();
  HICON OnQueryDragIcon() { return m_hIcon; }
  void OnUninstallClicked();
  void ApplySetup();

  HICON m_hIcon;
  HICON m_hSmallIcon;

private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  CSetupDlg(const CSetupDlg&) = delete;
  CSetupDlg& operator=(const CSetupDlg&) = delete;

  HWND m_hWnd;
};

#endif
