// Gives back the thread-local storage indexes that the C++ run-time linked into a plug-in takes
// when the plug-in is unloaded. The run-time's thread library allocates one index the first
// time it runs in a loaded copy of the DLL and never frees it; a process has only 1,088
// indexes, and once they are gone the library aborts the process. A host that loads and frees
// a plug-in for every request would die after about a thousand requests (seen with the i686
// build, where every copy reaches that code while registering its unwind tables).
//
// The link takes this file's TlsAlloc import slot instead of kernel32's, so every index the
// DLL allocates is noted; the object below, constructed before any other and so destroyed
// after every other at unload, frees them.
#include <windows.h>

namespace {

typedef DWORD(WINAPI *tlsallocfn)();

DWORD g_indexes[8];
LONG g_count = 0;

// Looked up at every call (it is called once or twice): a guarded local static would take the
// run-time's once-lock, which itself allocates the index and so calls back in here.
DWORD WINAPI notingtlsalloc() {
  tlsallocfn real = reinterpret_cast<tlsallocfn>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "TlsAlloc")));
  DWORD index = real ? real() : TLS_OUT_OF_INDEXES;
  if (index != TLS_OUT_OF_INDEXES) {
    LONG slot = InterlockedIncrement(&g_count) - 1;
    if (slot < static_cast<LONG>(sizeof g_indexes / sizeof g_indexes[0])) g_indexes[slot] = index;
  }
  return index;
}

struct tlsrelease {
  ~tlsrelease() {
    LONG n = g_count < 8 ? g_count : 8;
    for (LONG i = 0; i < n; ++i) TlsFree(g_indexes[i]);
    g_count = 0;
  }
};
tlsrelease g_release __attribute__((init_priority(101)));

}  // namespace

// The import slot under the name the linker looks for (stdcall decoration on i686).
#ifdef _WIN64
extern "C" tlsallocfn ondrel_tlsalloc_slot __asm__("__imp_TlsAlloc");
tlsallocfn ondrel_tlsalloc_slot __asm__("__imp_TlsAlloc") = notingtlsalloc;
#else
extern "C" tlsallocfn ondrel_tlsalloc_slot __asm__("__imp__TlsAlloc@0");
tlsallocfn ondrel_tlsalloc_slot __asm__("__imp__TlsAlloc@0") = notingtlsalloc;
#endif
