// The time plug-in's exports. What it keeps from load to unload is the authenticated-time
// state; the folder given to load is not needed.
#include "saoriplugin.h"
#include "timewell.h"

SAORI_PLUGIN(timewell, timewellstate, saorinoload, timewelldispatch);
