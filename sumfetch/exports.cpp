// The SAORI exports of the calculator plug-in. Its application object carries the settings
// that last from load to the unloading of the library: the proxy choice and the path of the
// temporary file.
#include "hostblock.h"
#include "pluginapp.h"
#include "pluginexport.h"
#include "saori.h"
#include "sumfetch.h"

namespace sumfetch {
// The library's application object: the common one (sockets start-up) with the settings.
class CPluginApp : public ::CPluginApp, public sumfetchsettings {};
}  // namespace sumfetch

static sumfetch::CPluginApp theApp;

PLUGIN_EXPORT int load(char *h, long len) {
  sumfetchload(theApp, h, len);
  hostfree(h);
  return 1;
}

PLUGIN_EXPORT char *request(char *h, long *len) {
  return saorirequest(h, len, sumfetchdispatch, static_cast<sumfetchsettings *>(&theApp));
}

PLUGIN_EXPORT int unload() { return 1; }
