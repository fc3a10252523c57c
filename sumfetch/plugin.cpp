// The calculator plug-in's exports. Its state is the settings that last from load to the
// unloading of the library (or of the instance): the proxy choice and the path of the
// temporary file, which load makes from the plug-in's folder.
#include "saoriplugin.h"
#include "sumfetch.h"

SAORI_PLUGIN(sumfetch, sumfetchsettings, sumfetchload, sumfetchdispatch);
