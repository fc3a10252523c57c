// The exports of a SAORI/1.0 plug-in, made from one declaration in the plug-in's source:
//
//   SAORI_PLUGIN(name, State, loadfn, dispatch);
//
//   name      the plug-in's name, a C identifier; POSIX builds also export
//             name_saori_load, name_saori_request and name_saori_unload
//   State     what the plug-in keeps from load to unload (default-constructible), or
//             saorinostate when it keeps nothing
//   loadfn    void loadfn(State &, const char *folder, long length): what load does with the
//             host's folder text (not terminated; length may be 0 or less), or saorinoload
//   dispatch  the command table, a saoridispatch (see saori.h); its instance is the State
//
// The declaration gives the library its application object and the classic exports load,
// request and unload, which share one State for as long as the library is loaded. On POSIX it
// adds the instance-id exports, where every load makes a fresh State named by a positive id.
// The frame owns the host-block rules: load and request free the block they are given, every
// answer is a new host block, and a request to an unknown instance gets no answer (null,
// length 0). The build side is `ondrel_add_plugin(name SAORI ...)`, which writes the .def.
#pragma once
#include <new>

#include "hostblock.h"
#include "instanceset.h"
#include "pluginapp.h"
#include "pluginexport.h"
#include "saori.h"

struct saorinostate {};
template <class State>
inline void saorinoload(State &, const char *, long) {}

// load's part of the frame: the plug-in's own step, then the block goes back to the heap.
// An exception must not cross the export; a load that failed leaves what the State's own
// step left, as a plug-in that catches its own failures does.
template <class State>
void saoriloadstate(State &state, void (*loadfn)(State &, const char *, long), char *block, long len) {
  try {
    loadfn(state, block, len);
  } catch (...) {
  }
  hostfree(block);
}

// The library's application object with the state of the classic exports.
template <class State>
class saoriplugin : public CPluginApp {
 public:
  typedef void (*loadfn)(State &, const char *, long);
  saoriplugin(loadfn load, saoridispatch dispatch) : m_load(load), m_dispatch(dispatch) {}

  int load(char *block, long len) {
    saoriloadstate(m_state, m_load, block, len);
    return 1;
  }
  char *request(char *block, long *len) { return saorirequest(block, len, m_dispatch, &m_state); }
  // What the plug-in kept ends here (its destructor wipes what must not stay in memory); a
  // later load starts from a fresh State.
  int unload() {
    m_state.~State();
    new (&m_state) State();
    return 1;
  }

 private:
  loadfn m_load;
  saoridispatch m_dispatch;
  State m_state;
};

// The instance-id exports' states, one per load.
template <class State>
class saoriinstances {
 public:
  typedef void (*loadfn)(State &, const char *, long);
  saoriinstances(loadfn load, saoridispatch dispatch) : m_load(load), m_dispatch(dispatch) {}

  // 0 when no instance could be made; the block is freed either way.
  long load(char *block, long len) {
    long id = m_instances.add();
    if (State *s = m_instances.find(id)) {
      saoriloadstate(*s, m_load, block, len);
    } else {
      hostfree(block);
    }
    return id;
  }
  char *request(long id, char *block, long *len) {
    State *s = m_instances.find(id);
    if (!s) {   // an unknown instance gets no answer
      hostfree(block);
      if (len) *len = 0;
      return nullptr;
    }
    return saorirequest(block, len, m_dispatch, s);
  }
  int unload(long id) { return m_instances.remove(id) ? 1 : 0; }

 private:
  loadfn m_load;
  saoridispatch m_dispatch;
  instanceset<State> m_instances;
};

#ifdef _WIN32
// Windows hosts know the classic exports only; the .def lists exactly those.
#define SAORI_INSTANCE_EXPORTS_(name, State, loadfn, dispatch)
#else
#define SAORI_INSTANCE_EXPORTS_(name, State, loadfn, dispatch)                                  \
  static saoriinstances<State> saori_instances_(loadfn, dispatch);                              \
  PLUGIN_EXPORT long name##_saori_load(char *block, long len) {                                 \
    return saori_instances_.load(block, len);                                                   \
  }                                                                                             \
  PLUGIN_EXPORT char *name##_saori_request(long id, char *block, long *len) {                   \
    return saori_instances_.request(id, block, len);                                            \
  }                                                                                             \
  PLUGIN_EXPORT int name##_saori_unload(long id) { return saori_instances_.unload(id); }
#endif

// The trailing static_assert takes the semicolon written after the declaration.
#define SAORI_PLUGIN(name, State, loadfn, dispatch)                                             \
  static saoriplugin<State> theApp(loadfn, dispatch);                                           \
  PLUGIN_EXPORT int load(char *block, long len) { return theApp.load(block, len); }             \
  PLUGIN_EXPORT char *request(char *block, long *len) { return theApp.request(block, len); }   \
  PLUGIN_EXPORT int unload() { return theApp.unload(); }                                        \
  SAORI_INSTANCE_EXPORTS_(name, State, loadfn, dispatch)                                        \
  static_assert(true, "")
