// This machine's side of the connection rule on Linux: its interfaces' addresses (getifaddrs),
// its host name and /etc/hosts.
#include "netplace.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Walks every address getifaddrs lists, without looking at interface flags; entries with no
// address or of another family are skipped.
bool netinterfaceaddress(const netaddress &a) {
  struct ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (struct ifaddrs *i = list; i && !found; i = i->ifa_next) {
    if (!i->ifa_addr) continue;
    netaddress own;
    if (i->ifa_addr->sa_family == AF_INET) {
      own.family = 4;
      std::memcpy(own.bytes, &reinterpret_cast<const sockaddr_in *>(i->ifa_addr)->sin_addr, 4);
    } else if (i->ifa_addr->sa_family == AF_INET6) {
      own.family = 6;
      std::memcpy(own.bytes, &reinterpret_cast<const sockaddr_in6 *>(i->ifa_addr)->sin6_addr, 16);
    } else {
      continue;
    }
    // Scope is not compared, so fe80::1 matches whichever interface carries it.
    found = netsameaddress(own, a);
  }
  freeifaddrs(list);
  return found;
}

std::string nethostname() {
  char name[256] = {0};
  // One byte is held back and the buffer starts zeroed, so the name ends in a null even when
  // truncated.
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

std::string nethostspath() { return "/etc/hosts"; }
