// Bounded name lookups on Windows: the lookup runs in a thread of its own and the caller waits
// for it only until its deadline. The thread holds a reference on the plug-in's module, taken
// by the caller before the thread starts, and drops it as its very last step
// (FreeLibraryAndExitThread): a host that unloads the plug-in while a lookup still runs leaves
// the module mapped until that lookup ends, never frees code a thread is still running. The
// thread also keeps Windows Sockets started for itself. The lookup's block is shared by the
// two and freed by whichever of them lets go of it last.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include "resolve.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "netsockaddr.h"

namespace {

struct lookup {
  LONG owners;          // the caller and the thread
  HMODULE module;       // the reference the thread drops as it ends
  int family;
  int found;            // the number of addresses in addresses
  netaddress addresses[16];
  HANDLE done;
  char name[1];         // the host, allocated with the block
};

void letgo(lookup *l) {
  if (InterlockedDecrement(&l->owners) == 0) {
    CloseHandle(l->done);
    std::free(l);
  }
}

// The addresses of the list that belong to the family, in order, at most max of them.
int take(const addrinfo *list, int family, netaddress *out, int max) {
  int n = 0;
  for (const addrinfo *a = list; a && n < max; a = a->ai_next)
    if (netaddressof(a, family, &out[n])) ++n;
  return n;
}

DWORD WINAPI lookupthread(LPVOID arg) {
  lookup *l = static_cast<lookup *>(arg);
  WSADATA wsa;
  bool started = WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = l->family == 6 ? AF_INET6 : AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo *list = nullptr;
  if (started && getaddrinfo(l->name, nullptr, &hints, &list) == 0) {
    l->found = take(list, l->family, l->addresses, 16);
    freeaddrinfo(list);
  }
  if (started) WSACleanup();
  SetEvent(l->done);
  HMODULE module = l->module;
  letgo(l);
  FreeLibraryAndExitThread(module, 0);
}

}  // namespace

int netresolve(const char *host, int family, netdeadline deadline, std::vector<netaddress> *out) {
  out->clear();
  if (family != 4 && family != 6) return 0;
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = family == 6 ? AF_INET6 : AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  // A numeric address needs no resolver: taken at once.
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo *list = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &list) == 0) {
    netaddress found[16];
    int n = take(list, family, found, 16);
    freeaddrinfo(list);
    out->assign(found, found + n);
    return n > 0;
  }

  if (netmillisleft(deadline) == 0) return 0;
  std::size_t size = std::strlen(host);
  lookup *l = static_cast<lookup *>(std::calloc(1, sizeof(lookup) + size));
  if (!l) return 0;
  std::memcpy(l->name, host, size + 1);
  l->family = family;
  l->owners = 2;
  l->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The module of this very code, held for the thread.
  if (!l->done || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                      reinterpret_cast<LPCWSTR>(&lookupthread), &l->module)) {
    if (l->done) CloseHandle(l->done);
    std::free(l);
    return 0;
  }
  HANDLE thread = CreateThread(nullptr, 0, lookupthread, l, 0, nullptr);
  if (!thread) {
    FreeLibrary(l->module);
    CloseHandle(l->done);
    std::free(l);
    return 0;
  }
  CloseHandle(thread);
  int found = 0;
  if (WaitForSingleObject(l->done, static_cast<DWORD>(netmillisleft(deadline))) == WAIT_OBJECT_0 && l->found > 0) {
    try {
      out->assign(l->addresses, l->addresses + l->found);
      found = 1;
    } catch (const std::bad_alloc &) {
      letgo(l);
      throw;
    }
  }
  letgo(l);
  return found;
}

// Lookups still running hold the module themselves: nothing to wait for.
void netresolvecleanup() {}
