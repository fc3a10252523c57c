/*
** Reader of a running host's shared store (a named, read-only file mapping) and the closing
** of a running host through the window handle that it publishes there.
*/
#ifndef ONDREL_SETUP_SHAREDSTORE_H
#define ONDREL_SETUP_SHAREDSTORE_H

#include <windows.h>

class CSharedStore {
public:
  explicit CSharedStore(const char* name);
  virtual ~CSharedStore();

  /* TRUE: the store exists and was read; *value is a new text from malloc (the entry's value
  ** or a copy of the default) that the caller frees. FALSE: no such store, or it could not
  ** be mapped (or read into memory); *value is left untouched. */
  BOOL GetValue(const char* key, char** value, const char* defaultvalue);

private:
  CSharedStore(const CSharedStore&) = delete;
  CSharedStore& operator=(const CSharedStore&) = delete;

  char* m_pszName;
};

/* How long setup waits at most for the host's window to handle WM_CLOSE: 30 s. */
#define SETUP_HOST_CLOSE_BOUND_MS 30000

/* Tells the user and closes the host's window when the store "Ondrel" names one; a window
** that does not handle the message within the bound (or is hung already) is left as it is. */
void CloseRunningHost(HWND owner);

#endif
