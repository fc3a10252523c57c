// Connected means: some interface other than loopback is up and running.
#include "connected.h"
#include <ifaddrs.h>
#include <net/if.h>

int isconnected() {
  struct ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  int found = 0;
  for (struct ifaddrs *i = list; i && !found; i = i->ifa_next) {
    unsigned flags = i->ifa_flags;
    if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) found = 1;
  }
  freeifaddrs(list);
  return found;
}
