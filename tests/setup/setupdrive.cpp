/*
** The setup tool's test driver on the Windows side, run under Wine next to the program
** under test. It reads what a person sees (the dialog's texts, check marks, enabled boxes,
** a message box's text and buttons, where each control is on screen) and prints it as UTF-8
** lines; the clicking and typing is left to xdotool, as a person's mouse and keyboard. It
** also starts programs with chosen "WINDIR" and "USERPROFILE" (Wine sets both itself for
** the first program it starts), moves the user's Startup folder where the shell looks for it
** (the registry's user shell folders, as a profile elsewhere has it), and reads shortcut
** files back through the shell.
**
**   setupdrive run [NAME=VALUE | NAME=]... -- PROGRAM [ARG...]   start, wait, pass the exit code
**   setupdrive dialog SECONDS      wait for the setup dialog, print its state
**   setupdrive message SECONDS     wait for a message box, print its text and buttons
**   setupdrive gone SECONDS        wait until neither is on screen
**   setupdrive link FILE           print a shortcut's target, arguments and description
**   setupdrive startup [FOLDER]    make FOLDER the user's Startup folder; print the one the
**                                  shell reports (not verified: it need not exist)
*/
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>

static std::string utf8(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, &out[0], n, nullptr, nullptr);
  return out;
}

static std::string ansitoutf8(const char* a) {
  wchar_t w[1024];
  if (!MultiByteToWideChar(CP_ACP, 0, a, -1, w, 1024)) return "?";
  return utf8(w);
}

static std::string windowtext(HWND hwnd) {
  wchar_t w[512] = {0};
  GetWindowTextW(hwnd, w, 512);
  return utf8(w);
}

struct Found {
  bool wantdialog;
  HWND hwnd;
};

/* The setup dialog is the visible #32770 window with control 1017; a message box is a
** visible #32770 window without it. */
static BOOL CALLBACK findwindow(HWND hwnd, LPARAM lparam) {
  Found* f = reinterpret_cast<Found*>(lparam);
  char cls[32];
  if (!IsWindowVisible(hwnd) || !GetClassNameA(hwnd, cls, sizeof cls) || std::strcmp(cls, "#32770"))
    return TRUE;
  bool isdialog = GetDlgItem(hwnd, 1017) != nullptr;
  if (isdialog == f->wantdialog) {
    f->hwnd = hwnd;
    return FALSE;
  }
  return TRUE;
}

static HWND waitfor(bool dialog, double seconds) {
  DWORD until = GetTickCount() + static_cast<DWORD>(seconds * 1000);
  do {
    Found f = {dialog, nullptr};
    EnumWindows(findwindow, reinterpret_cast<LPARAM>(&f));
    if (f.hwnd) {
      Sleep(150);   /* let it finish drawing before anyone looks or clicks */
      return f.hwnd;
    }
    Sleep(50);
  } while (static_cast<int>(until - GetTickCount()) > 0);
  return nullptr;
}

static void printcontrol(HWND dlg, int id, const char* name) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) {
    std::printf("%s missing\n", name);
    return;
  }
  RECT r;
  GetWindowRect(c, &r);
  LRESULT check = SendMessageW(c, BM_GETCHECK, 0, 0);
  std::printf("%s %s %s %ld %ld %s\n", name,
              check == BST_CHECKED ? "checked" : "clear",
              IsWindowEnabled(c) ? "enabled" : "disabled",
              (r.left + r.right) / 2, (r.top + r.bottom) / 2, windowtext(c).c_str());
}

static int dialog(double seconds) {
  HWND d = waitfor(true, seconds);
  if (!d) {
    std::printf("no dialog\n");
    return 1;
  }
  RECT r;
  GetWindowRect(d, &r);
  std::printf("caption %s\n", windowtext(d).c_str());
  std::printf("window %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  std::printf("appwindow %d\n", (GetWindowLongA(d, GWL_EXSTYLE) & WS_EX_APPWINDOW) ? 1 : 0);
  HWND focus = nullptr;
  GUITHREADINFO gti = {};
  gti.cbSize = sizeof gti;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(d, nullptr), &gti)) focus = gti.hwndFocus;
  std::printf("focus %d\n", focus ? GetDlgCtrlID(focus) : 0);
  printcontrol(d, IDOK, "ok");
  printcontrol(d, IDCANCEL, "cancel");
  printcontrol(d, 1017, "quicklaunch");
  printcontrol(d, 1018, "startup");
  printcontrol(d, 1000, "manuals");
  printcontrol(d, 1001, "uninstall");
  return 0;
}

static BOOL CALLBACK listchild(HWND c, LPARAM) {
  char cls[32];
  GetClassNameA(c, cls, sizeof cls);
  RECT r;
  GetWindowRect(c, &r);
  int id = GetDlgCtrlID(c);
  if (_stricmp(cls, "Button") == 0)
    std::printf("button %d %ld %ld %s\n", id, (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                windowtext(c).c_str());
  else if (_stricmp(cls, "Static") == 0 && !windowtext(c).empty()) {
    std::string text;   // one line: a line break is shown as \n
    for (char ch : windowtext(c)) {
      if (ch == '\n') text += "\\n";
      else if (ch != '\r') text += ch;
    }
    std::printf("text %s\n", text.c_str());
  }
  return TRUE;
}

static int message(double seconds) {
  HWND m = waitfor(false, seconds);
  if (!m) {
    std::printf("no message\n");
    return 1;
  }
  std::printf("title %s\n", windowtext(m).c_str());
  HWND owner = GetWindow(m, GW_OWNER);
  std::printf("owned-by-dialog %d\n", owner && GetDlgItem(owner, 1017) ? 1 : 0);
  EnumChildWindows(m, listchild, 0);
  return 0;
}

static int gone(double seconds) {
  DWORD until = GetTickCount() + static_cast<DWORD>(seconds * 1000);
  do {
    Found a = {true, nullptr}, b = {false, nullptr};
    EnumWindows(findwindow, reinterpret_cast<LPARAM>(&a));
    EnumWindows(findwindow, reinterpret_cast<LPARAM>(&b));
    if (!a.hwnd && !b.hwnd) return 0;
    Sleep(50);
  } while (static_cast<int>(until - GetTickCount()) > 0);
  std::printf("still on screen\n");
  return 1;
}

static int link(const char* path) {
  CoInitialize(nullptr);
  IShellLinkA* sl = nullptr;
  IPersistFile* pf = nullptr;
  int status = 1;
  wchar_t wpath[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, path, -1, wpath, MAX_PATH);
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&sl))) &&
      SUCCEEDED(sl->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pf))) &&
      SUCCEEDED(pf->Load(wpath, STGM_READ))) {
    char target[MAX_PATH] = "", args[MAX_PATH] = "", desc[MAX_PATH] = "";
    sl->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
    sl->GetArguments(args, MAX_PATH);
    sl->GetDescription(desc, MAX_PATH);
    std::printf("target %s\narguments %s\ndescription %s\n", ansitoutf8(target).c_str(),
                ansitoutf8(args).c_str(), ansitoutf8(desc).c_str());
    status = 0;
  } else {
    std::printf("unreadable\n");
  }
  if (pf) pf->Release();
  if (sl) sl->Release();
  CoUninitialize();
  return status;
}

static int startup(const char* folder) {
  if (folder) {
    wchar_t wide[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, folder, -1, wide, MAX_PATH)) return 2;
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER,
                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0,
                        nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return 3;
    LONG set = RegSetValueExW(key, L"StartUp", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(wide),
                              static_cast<DWORD>((wcslen(wide) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (set != ERROR_SUCCESS) return 3;
  }
  wchar_t path[MAX_PATH] = L"";
  HRESULT hr = SHGetFolderPathW(nullptr, CSIDL_STARTUP | CSIDL_FLAG_DONT_VERIFY, nullptr,
                                SHGFP_TYPE_CURRENT, path);
  if (FAILED(hr)) {
    std::printf("none\n");
    return 1;
  }
  std::printf("%s\n", utf8(path).c_str());
  return 0;
}

static int run(int argc, char** argv) {
  // Wine starts its desktop process for the first program that needs it, with that
  // program's environment; it must not be one without "USERPROFILE" or "WINDIR".
  GetDesktopWindow();
  int i = 2;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; i++) {
    std::string setting = argv[i];
    size_t eq = setting.find('=');
    if (eq == std::string::npos) return 2;
    std::string name = setting.substr(0, eq), value = setting.substr(eq + 1);
    SetEnvironmentVariableA(name.c_str(), eq + 1 == setting.size() ? nullptr : value.c_str());
  }
  if (i + 1 >= argc) return 2;
  std::string cmd;
  for (int j = i + 1; j < argc; j++) {
    if (!cmd.empty()) cmd += ' ';
    cmd += '"';
    cmd += argv[j];
    cmd += '"';
  }
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "cannot start %s: %lu\n", argv[i + 1], GetLastError());
    return 3;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc >= 2 && std::strcmp(argv[1], "run") == 0) return run(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "dialog") == 0) return dialog(std::atof(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "message") == 0) return message(std::atof(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "gone") == 0) return gone(std::atof(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "link") == 0) return link(argv[2]);
  if (argc <= 3 && argc >= 2 && std::strcmp(argv[1], "startup") == 0)
    return startup(argc == 3 ? argv[2] : nullptr);
  std::fprintf(stderr, "usage: see the head of setupdrive.cpp\n");
  return 2;
}
