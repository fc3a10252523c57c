// This machine's side of the connection rule on Windows: its adapters' addresses
// (GetAdaptersAddresses, every adapter whatever its state), its DNS host name and the hosts
// file under the system folder.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <vector>

#include "netplace.h"

// Asks GetAdaptersAddresses for both families and compares each unicast address of every adapter
// with a.
bool netinterfaceaddress(const netaddress &a) {
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG rc = ERROR_BUFFER_OVERFLOW;
  // On ERROR_BUFFER_OVERFLOW the call writes the size it needs into size, so the next try resizes
  // to it; three tries allow the adapter list to grow between calls.
  for (int tries = 0; tries < 3 && rc == ERROR_BUFFER_OVERFLOW; ++tries) {
    buffer.resize(size);
    rc = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                              nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()), &size);
  }
  // Any other failure, or overflow after three tries, means the address is not recognized as this
  // machine's.
  if (rc != NO_ERROR) return false;
  for (auto *adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()); adapter; adapter = adapter->Next) {
    for (auto *u = adapter->FirstUnicastAddress; u; u = u->Next) {
      const sockaddr *sa = u->Address.lpSockaddr;
      if (!sa) continue;
      netaddress own;
      if (sa->sa_family == AF_INET) {
        own.family = 4;
        std::memcpy(own.bytes, &reinterpret_cast<const sockaddr_in *>(sa)->sin_addr, 4);
      } else if (sa->sa_family == AF_INET6) {
        own.family = 6;
        std::memcpy(own.bytes, &reinterpret_cast<const sockaddr_in6 *>(sa)->sin6_addr, 16);
      } else {
        continue;
      }
      if (netsameaddress(own, a)) return true;
    }
  }
  return false;
}

std::string nethostname() {
  char name[256] = {0};
  DWORD n = sizeof name - 1;
  // On success n holds the name's length without the terminating null.
  if (!GetComputerNameExA(ComputerNameDnsHostname, name, &n)) return std::string();
  return std::string(name, n);
}

std::string nethostspath() {
  char folder[MAX_PATH] = {0};
  UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  // A result of MAX_PATH or more is the size the folder needs, not its length, so the path is
  // given up.
  if (n == 0 || n >= MAX_PATH) return std::string();
  return std::string(folder, n) + "\\drivers\\etc\\hosts";
}
