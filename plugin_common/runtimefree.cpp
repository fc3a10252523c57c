// Linked into each plug-in that carries its own copy of the C++ run-time (every Windows
// plug-in; the Linux ones built with cmake's ondrel_quick_start). That copy sets aside an
// emergency pool of about 70 KB when it starts, for exceptions thrown when memory runs out,
// and keeps it for the life of the process. A host that opens and closes a plug-in for every
// request would lose the pool each time; the object below, constructed before any other and
// so destroyed after every other when the plug-in is unloaded, gives it back.
// Never link this where the run-time is shared with the host: it would free the host's pool.

namespace __gnu_cxx {
void __freeres() throw();   // the run-time's own clean-up of the pool
}

namespace {
struct runtimefree {
  ~runtimefree() { __gnu_cxx::__freeres(); }
};
const runtimefree g_runtimefree __attribute__((init_priority(101)));
}  // namespace
