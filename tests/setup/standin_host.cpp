/*
** A stand-in for the host program, for the setup tool's tests: it shows a window, publishes
** the shared store "Ondrel" with the content given on its command line ("{hwnd}" there is
** replaced by its window handle in decimal, "\r" and "\n" by CR and LF), and records in a
** log file what happened to it: "ready HWND" once the store is up, and on WM_CLOSE whether
** the setup tool's message box was still on screen at that moment. With "hung" its thread
** never reads a message once the store is up, as a host that hangs; it logs "ready" only when
** the system counts its window as hung.
**
**   standin_host.exe LOGFILE CONTENT [hung]
*/
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

static const char* g_logpath;

static void logline(const char* text) {
  if (FILE* f = std::fopen(g_logpath, "ab")) {
    std::fprintf(f, "%s\n", text);
    std::fclose(f);
  }
}

/* Is a message box (a dialog without a title) of another process on screen? */
static BOOL CALLBACK findmessagebox(HWND hwnd, LPARAM found) {
  char cls[32], title[8];
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != GetCurrentProcessId() && IsWindowVisible(hwnd) &&
      GetClassNameA(hwnd, cls, sizeof cls) && std::strcmp(cls, "#32770") == 0 &&
      GetWindowTextA(hwnd, title, sizeof title) == 0) {
    *reinterpret_cast<BOOL*>(found) = TRUE;
    return FALSE;
  }
  return TRUE;
}

static LRESULT CALLBACK windowproc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
  case WM_CLOSE: {
    BOOL open = FALSE;
    EnumWindows(findmessagebox, reinterpret_cast<LPARAM>(&open));
    logline(open ? "WM_CLOSE while-messagebox" : "WM_CLOSE after-messagebox");
    DestroyWindow(hwnd);
    return 0;
  }
  case WM_DESTROY:
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

static std::string expand(const char* text, HWND hwnd) {
  std::string out;
  for (const char* p = text; *p; p++) {
    if (p[0] == '\\' && p[1] == 'r') { out += '\r'; p++; }
    else if (p[0] == '\\' && p[1] == 'n') { out += '\n'; p++; }
    else if (std::strncmp(p, "{hwnd}", 6) == 0) {
      out += std::to_string(static_cast<long long>(reinterpret_cast<INT_PTR>(hwnd)));
      p += 5;
    } else out += *p;
  }
  return out;
}

int main(int argc, char** argv) {
  bool hung = argc == 4 && std::strcmp(argv[3], "hung") == 0;
  if (argc != 3 && !hung) {
    std::fprintf(stderr, "usage: standin_host LOGFILE CONTENT [hung]\n");
    return 2;
  }
  g_logpath = argv[1];
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = windowproc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = "OndrelStandIn";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowA("OndrelStandIn", "Ondrel (stand-in)", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            420, 380, 360, 200, nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 3;

  std::string content = expand(argv[2], hwnd);
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      static_cast<DWORD>(content.size() ? content.size() : 1),
                                      "Ondrel");
  if (!mapping) return 4;
  char* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  if (!view) return 5;
  std::memcpy(view, content.data(), content.size());

  char line[64];
  std::snprintf(line, sizeof line, "ready %lld", static_cast<long long>(reinterpret_cast<INT_PTR>(hwnd)));
  if (hung) {
    /* Ready once the system counts the window as hung (it has read no message for a while),
    ** so that what setup meets does not depend on how soon it sends. */
    while (!IsHungAppWindow(hwnd)) Sleep(100);
    logline(line);
    for (;;) Sleep(INFINITE);
  }
  logline(line);

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  logline("exit");
  return 0;
}
