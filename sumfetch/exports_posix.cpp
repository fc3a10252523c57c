// The instance-id exports for POSIX hosts that load several instances of one plug-in: each
// instance has settings of its own.
#include "hostblock.h"
#include "instanceset.h"
#include "pluginexport.h"
#include "saori.h"
#include "sumfetch.h"

namespace {
instanceset<sumfetchsettings> g_instances;
}  // namespace

PLUGIN_EXPORT long sumfetch_saori_load(char *h, long len) {
  long id = g_instances.add();
  if (sumfetchsettings *s = g_instances.find(id)) sumfetchload(*s, h, len);
  hostfree(h);
  return id;
}

PLUGIN_EXPORT char *sumfetch_saori_request(long id, char *h, long *len) {
  sumfetchsettings *s = g_instances.find(id);
  if (!s) {   // an unknown instance gets no answer
    hostfree(h);
    if (len) *len = 0;
    return nullptr;
  }
  return saorirequest(h, len, sumfetchdispatch, s);
}

PLUGIN_EXPORT int sumfetch_saori_unload(long id) { return g_instances.remove(id) ? 1 : 0; }
