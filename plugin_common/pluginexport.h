// Marks the functions a host looks up by name. Windows takes its export list from the
// plug-in's .def file (undecorated names); on Linux everything else is hidden.
#pragma once
#ifdef _WIN32
#define PLUGIN_EXPORT extern "C"
#else
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif
