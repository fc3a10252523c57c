// The instance-id exports for POSIX hosts that load several instances of one plug-in.
#include "hostblock.h"
#include "instanceset.h"
#include "pluginexport.h"
#include "saori.h"
#include "timewell.h"

namespace {
struct timewellstate {};
instanceset<timewellstate> g_instances;
}  // namespace

PLUGIN_EXPORT long timewell_saori_load(char *h, long) {
  hostfree(h);
  return g_instances.add();
}

PLUGIN_EXPORT char *timewell_saori_request(long id, char *h, long *len) {
  if (!g_instances.find(id)) {   // an unknown instance gets no answer
    hostfree(h);
    if (len) *len = 0;
    return nullptr;
  }
  return saorirequest(h, len, timewelldispatch, nullptr);
}

PLUGIN_EXPORT int timewell_saori_unload(long id) { return g_instances.remove(id) ? 1 : 0; }
