// Fetching one URL into a file with WinInet, synchronously: open the Internet handle with
// the caller's proxy choice, set the five time-outs to 30 s, open the URL bypassing the cache
// and copy the body through a 1024-byte buffer into the file. The HTTP status is not looked
// at: an error page is a body like any other.
#include <windows.h>
#include <wininet.h>

#include <cstdio>

#include "download.h"

int downloadfile(const char *proxy, const char *agent, const char *url, const char *outputpath) {
  // The file exists, empty, before any network call. A file that cannot be created gives 0
  // at once: nothing would be kept, so nothing is fetched.
  FILE *file = std::fopen(outputpath, "w+b");
  if (!file) return 0;

  int result = 1;
  DWORD access = INTERNET_OPEN_TYPE_PRECONFIG;
  const char *proxylist = nullptr;
  const char *bypass = nullptr;
  if (proxy && !*proxy) {
    access = INTERNET_OPEN_TYPE_DIRECT;
  } else if (proxy) {
    access = INTERNET_OPEN_TYPE_PROXY;
    proxylist = proxy;
    bypass = "localhost";
  }

  HINTERNET internet = InternetOpenA(agent, access, proxylist, bypass, 0);
  if (!internet) {
    result = 0;
  } else {
    static const DWORD options[] = {
        INTERNET_OPTION_CONNECT_TIMEOUT,      INTERNET_OPTION_CONTROL_SEND_TIMEOUT,
        INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
        INTERNET_OPTION_DATA_RECEIVE_TIMEOUT};
    for (DWORD option : options) {
      DWORD timeout = 30000;
      InternetSetOptionA(internet, option, &timeout, sizeof timeout);
    }
    HINTERNET page = InternetOpenUrlA(internet, url, nullptr, 0, INTERNET_FLAG_RELOAD, 0);
    if (!page) {
      result = 0;
    } else {
      char buffer[1024];
      DWORD got = 0;
      // A failing read ends the body where it broke off; the result stays 1.
      while (InternetReadFile(page, buffer, sizeof buffer, &got) && got > 0)
        std::fwrite(buffer, got, 1, file);
      InternetCloseHandle(page);
    }
    InternetCloseHandle(internet);
  }
  std::fclose(file);
  return result;
}
