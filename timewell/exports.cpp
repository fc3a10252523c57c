// The SAORI exports of the time plug-in. It keeps nothing between calls: the folder given
// to load is not needed.
#include "hostblock.h"
#include "pluginapp.h"
#include "pluginexport.h"
#include "saori.h"
#include "timewell.h"

static CPluginApp theApp;

PLUGIN_EXPORT int load(char *h, long) {
  hostfree(h);
  return 1;
}

PLUGIN_EXPORT char *request(char *h, long *len) {
  return saorirequest(h, len, timewelldispatch, nullptr);
}

PLUGIN_EXPORT int unload() { return 1; }
