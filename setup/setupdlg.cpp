/*
** The setup dialog. Its start closes a running host before the dialog is visible, probes
** the Quick Launch folder and sets the boxes; the Uninstall box switches between setup and
** uninstall mode; OK applies the choices and Cancel leaves every file alone.
*/
#include "setupdlg.h"
#include "apply.h"
#include "resource.h"
#include "setupapp.h"
#include "sharedstore.h"
#include "texts.h"

#include <cstdio>

BOOL QuickLaunchUsable = TRUE;

CSetupDlg::CSetupDlg() : m_hWnd(nullptr) {
  m_hIcon = LoadIconA(theApp.m_hInstance, MAKEINTRESOURCEA(IDR_MAINFRAME));
  m_hSmallIcon = static_cast<HICON>(LoadImageA(theApp.m_hInstance, MAKEINTRESOURCEA(IDR_MAINFRAME),
                                               IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
}

CSetupDlg::~CSetupDlg() {
  if (m_hSmallIcon) DestroyIcon(m_hSmallIcon);   /* the large one is shared, not ours */
}

INT_PTR CSetupDlg::DoModal() {
  return DialogBoxParamA(theApp.m_hInstance, MAKEINTRESOURCEA(IDD_SETUP_DIALOG), nullptr,
                         DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CSetupDlg::DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  CSetupDlg* self;
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<CSetupDlg*>(lparam);
    self->m_hWnd = hwnd;
    SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
    return self->OnInitDialog();
  }
  self = reinterpret_cast<CSetupDlg*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  if (!self) return FALSE;
  switch (message) {
  case WM_PAINT:
    if (!IsIconic(hwnd)) return FALSE;   /* the system paints the dialog as usual */
    self->OnPaint();
    return TRUE;
  case WM_QUERYDRAGICON:
    return reinterpret_cast<INT_PTR>(self->OnQueryDragIcon());
  case WM_COMMAND:
    switch (LOWORD(wparam)) {
    case IDOK: self->OnOK(); return TRUE;
    case IDCANCEL: self->OnCancel(); return TRUE;
    case IDC_UNINSTALL:
      if (HIWORD(wparam) == BN_CLICKED) self->OnUninstallClicked();
      return TRUE;
    }
    break;
  }
  return FALSE;
}

BOOL CSetupDlg::OnInitDialog() {
  DoDataExchange();
  SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  HICON small = GetSystemMetrics(SM_CYSMICON) >= 32 ? m_hIcon : m_hSmallIcon;
  SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));

  CloseRunningHost(m_hWnd);

  SetupFolders& f = g_SetupFolders;
  composesettingspaths(&f);

  /* Quick Launch probe: an existing shortcut, or a folder in which one could be made. A file
  ** that exists but cannot be read is never opened for writing, which would empty it. */
  char link[SETUP_PATH_MAX];
  BOOL usable = FALSE;
  if (composepath(link, f.QuickLaunchFolder, SETUP_NAME_HOSTLINK)) {
    FILE* fp = std::fopen(link, "rb");
    if (fp) {
      std::fclose(fp);
      usable = TRUE;
    } else if (GetFileAttributesA(link) == INVALID_FILE_ATTRIBUTES &&
               (fp = std::fopen(link, "w+b")) != nullptr) {
      std::fclose(fp);
      DeleteFileA(link);
      usable = TRUE;
    }
  }
  if (usable) {
    CheckDlgButton(m_hWnd, IDC_QUICKLAUNCH, BST_CHECKED);
  } else {
    CheckDlgButton(m_hWnd, IDC_QUICKLAUNCH, BST_UNCHECKED);
    QuickLaunchUsable = FALSE;
    EnableWindow(GetDlgItem(m_hWnd, IDC_QUICKLAUNCH), FALSE);
  }
  CheckDlgButton(m_hWnd, IDC_STARTUP, BST_CHECKED);
  CheckDlgButton(m_hWnd, IDC_MANUALS, BST_CHECKED);
  return TRUE;
}

void CSetupDlg::OnUninstallClicked() {
  BOOL uninstall = IsDlgButtonChecked(m_hWnd, IDC_UNINSTALL) == BST_CHECKED;
  EnableWindow(GetDlgItem(m_hWnd, IDC_QUICKLAUNCH), !uninstall && QuickLaunchUsable);
  EnableWindow(GetDlgItem(m_hWnd, IDC_STARTUP), !uninstall);
  EnableWindow(GetDlgItem(m_hWnd, IDC_MANUALS), !uninstall);
  SetDlgItemTextA(m_hWnd, IDOK, uninstall ? SETUP_TEXT_UNINSTALL : SETUP_TEXT_SETUP);
}

void CSetupDlg::ApplySetup() {
  SetupChoices c;
  c.uninstall = IsDlgButtonChecked(m_hWnd, IDC_UNINSTALL) == BST_CHECKED;
  c.quicklaunch = IsDlgButtonChecked(m_hWnd, IDC_QUICKLAUNCH) == BST_CHECKED;
  c.startup = IsDlgButtonChecked(m_hWnd, IDC_STARTUP) == BST_CHECKED;
  c.manuals = IsDlgButtonChecked(m_hWnd, IDC_MANUALS) == BST_CHECKED;
  applychoices(c, g_SetupFolders, m_hWnd);
}

void CSetupDlg::OnOK() {
  ApplySetup();
  DoDataExchange();
  EndDialog(m_hWnd, IDOK);
}

void CSetupDlg::OnCancel() { EndDialog(m_hWnd, IDCANCEL); }

void CSetupDlg::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  SendMessageA(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT rect;
  GetClientRect(m_hWnd, &rect);
  int x = (rect.right - rect.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  int y = (rect.bottom - rect.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, m_hIcon);
  EndPaint(m_hWnd, &ps);
}
