// Linked into each Linux plug-in that carries its own copy of the C++ run-time (cmake:
// ondrel_quick_start). That run-time's thread-local data (the exception state) is then the
// plug-in's own, and glibc allocates it on first use. Were that first use the throw of a
// bad_alloc in a call that ran out of memory, the allocation would fail too and glibc would
// end the process. Touching the data while the plug-in is being opened allocates it then,
// for the thread that opens it.
#include <exception>

namespace {
// uncaught_exceptions is declared pure: only a use of its result keeps the call.
volatile int uncaught;
struct threaddata {
  threaddata() { uncaught = std::uncaught_exceptions(); }
} const touched;
}  // namespace
