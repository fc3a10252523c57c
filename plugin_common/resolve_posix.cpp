// Bounded name lookups on Linux: glibc's asynchronous lookup (getaddrinfo_a) runs the system
// resolver in glibc's own helper thread, and the caller waits for it only until its deadline.
// A lookup still running then is cancelled where glibc can; where it cannot, its request
// block is kept (glibc writes its result there) on a list of abandoned lookups, freed by a later
// lookup or by unload once glibc is done with it. glibc's code stays mapped after the plug-in
// is unloaded, so a lookup that outlives the plug-in runs no code of ours.
#include "resolve.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "netsockaddr.h"

namespace {

// One lookup's request as glibc holds it, with everything it points to.
struct lookup {
  gaicb cb;
  addrinfo hints;
  lookup *next;   // on the abandoned list
  char name[1];   // the host, allocated with the block
};

std::mutex g_lock;
lookup *g_abandoned = nullptr;

void freelookup(lookup *l) {
  if (l->cb.ar_result) freeaddrinfo(l->cb.ar_result);
  std::free(l);
}

// Frees the abandoned lookups glibc has finished with; with giveup, also tries once more to
// cancel the others.
void reap(bool giveup) {
  std::lock_guard<std::mutex> hold(g_lock);
  for (lookup **p = &g_abandoned; *p;) {
    lookup *l = *p;
    if (giveup && gai_error(&l->cb) == EAI_INPROGRESS) gai_cancel(&l->cb);
    if (gai_error(&l->cb) != EAI_INPROGRESS) {
      *p = l->next;
      freelookup(l);
    } else {
      p = &l->next;
    }
  }
}

// The addresses of the list that belong to the family, in order.
void take(const addrinfo *list, int family, std::vector<netaddress> *out) {
  netaddress n;
  for (const addrinfo *a = list; a; a = a->ai_next)
    if (netaddressof(a, family, &n)) out->push_back(n);
}

}  // namespace

int netresolve(const char *host, int family, netdeadline deadline, std::vector<netaddress> *out) {
  out->clear();
  if (family != 4 && family != 6) return 0;
  reap(false);
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = family == 6 ? AF_INET6 : AF_INET;
  hints.ai_socktype = SOCK_DGRAM;   // one entry per address
  // A numeric address needs no resolver: taken at once, in every form getaddrinfo reads.
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo *list = nullptr;
  int r = getaddrinfo(host, nullptr, &hints, &list);
  if (r == 0) {
    take(list, family, out);
    freeaddrinfo(list);
    return out->empty() ? 0 : 1;
  }
  if (r != EAI_NONAME || netmillisleft(deadline) == 0) return 0;

  std::size_t n = std::strlen(host);
  lookup *l = static_cast<lookup *>(std::calloc(1, sizeof(lookup) + n));
  if (!l) return 0;
  std::memcpy(l->name, host, n + 1);
  l->hints = hints;
  l->hints.ai_flags = 0;
  l->cb.ar_name = l->name;
  l->cb.ar_request = &l->hints;
  gaicb *one[] = {&l->cb};
  if (getaddrinfo_a(GAI_NOWAIT, one, 1, nullptr) != 0) {
    std::free(l);
    return 0;
  }
  for (;;) {
    int left = netmillisleft(deadline);
    if (gai_error(&l->cb) != EAI_INPROGRESS || left == 0) break;
    timespec t = {left / 1000, static_cast<long>(left % 1000) * 1000000L};
    const gaicb *wait[] = {&l->cb};
    gai_suspend(wait, 1, &t);
  }
  int state = gai_error(&l->cb);
  if (state == EAI_INPROGRESS && gai_cancel(&l->cb) == EAI_NOTCANCELED) {
    // glibc's helper still owns the block: it stays until glibc is done with it, and is
    // freed by a later lookup or at unload. One still running when the library is unloaded
    // is left to glibc for good, a small block handed over on purpose: the leak checker of a
    // sanitizer build is told so.
#if defined(__SANITIZE_ADDRESS__)
    __lsan_ignore_object(l);
#endif
    std::lock_guard<std::mutex> hold(g_lock);
    l->next = g_abandoned;
    g_abandoned = l;
    return 0;
  }
  int found = 0;
  if (gai_error(&l->cb) == 0) {
    try {
      take(l->cb.ar_result, family, out);
      found = out->empty() ? 0 : 1;
    } catch (const std::bad_alloc &) {
      freelookup(l);
      throw;
    }
  }
  freelookup(l);
  return found;
}

void netresolvecleanup() { reap(true); }

namespace {
// When the library is unloaded: what glibc has finished with is freed with it.
struct reaper {
  ~reaper() { reap(true); }
} g_reaper;
}  // namespace
