// WinInet's view of the connection; the flags it reports are not needed.
#include "connected.h"
#include <windows.h>
#include <wininet.h>

int isconnected() {
  DWORD flags = 0;
  return InternetGetConnectedState(&flags, 0) ? 1 : 0;
}
