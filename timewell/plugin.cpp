// The time plug-in's exports. It keeps nothing between calls: the folder given to load is
// not needed.
#include "saoriplugin.h"
#include "timewell.h"

SAORI_PLUGIN(timewell, saorinostate, saorinoload, timewelldispatch);
