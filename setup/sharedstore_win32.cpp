/*
** The shared store on Windows: every GetValue opens the mapping by name, maps all of it
** read-only, copies what it needs, and unmaps and closes at once, so it sees the content of
** that moment and keeps no handle. The view's extent comes from VirtualQuery, and the entry
** reader never looks past it. A running host is asked to close with WM_CLOSE, waited for at
** most SETUP_HOST_CLOSE_BOUND_MS.
*/
#include "sharedstore.h"
#include "storeformat.h"
#include "texts.h"

#include <cstdlib>
#include <cstring>

static char* copystring(const char* s) {
  size_t n = std::strlen(s) + 1;
  char* out = static_cast<char*>(std::malloc(n));
  if (out) std::memcpy(out, s, n);
  return out;
}

CSharedStore::CSharedStore(const char* name) : m_pszName(copystring(name ? name : "")) {}

CSharedStore::~CSharedStore() { std::free(m_pszName); }

BOOL CSharedStore::GetValue(const char* key, char** value, const char* defaultvalue) {
  if (!m_pszName) return FALSE;
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, m_pszName);
  if (!mapping) return FALSE;
  const char* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  if (!view) {
    CloseHandle(mapping);
    return FALSE;
  }
  MEMORY_BASIC_INFORMATION info;
  size_t size = 0;
  if (VirtualQuery(view, &info, sizeof info) == sizeof info) size = info.RegionSize;

  char* found = storefindvalue(view, size, key);
  if (!found) found = copystring(defaultvalue ? defaultvalue : "");

  UnmapViewOfFile(view);
  CloseHandle(mapping);
  if (!found) return FALSE;   /* out of memory: as if the store could not be read */
  *value = found;
  return TRUE;
}

void CloseRunningHost(HWND owner) {
  CSharedStore store(SETUP_STORE_NAME);
  char* text = nullptr;
  if (!store.GetValue(SETUP_STORE_HWNDKEY, &text, "0")) return;
  long long number = storereadnumber(text);
  std::free(text);
  if (number == 0) return;
  /* Window handles are published as decimal numbers, negative ones sign-extended. */
  HWND host = reinterpret_cast<HWND>(static_cast<INT_PTR>(number));
  MessageBoxA(owner, SETUP_TEXT_HOSTRUNNING, "", MB_OK | MB_ICONINFORMATION);
  /* The host closes inside its WM_CLOSE handler, and setup waits for that as before. A window
  ** whose thread no longer reads its messages would hold setup for ever: the system gives up
  ** on one it counts as hung at once, and on any other after the bound. The answer is not
  ** looked at either way. */
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(host, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, SETUP_HOST_CLOSE_BOUND_MS, &answer);
}
