// The calculator plug-in's commands: "Calc" sends an expression to the search engine as a
// query and answers with the calculator's result from the page; "SetProxy" chooses how the
// page is fetched. The settings below live as long as the loaded library (or, for hosts of
// the instance-id kind, as long as the instance).
#pragma once
#include <cstdint>
#include <string>

#include "saori.h"

enum : std::uint8_t {
  proxydirect = 0,   // "UNUSED": connect directly
  proxynamed = 1,    // any other text: that proxy
  proxysystem = 2,   // "DEFAULT": the system's Internet settings
};

struct sumfetchsettings {
  std::uint8_t proxymode = proxysystem;
  std::string proxytext;   // the proxy of the last "SetProxy" that named one
  std::string temppath;    // the plug-in folder + "sumfetch.$$$"; empty until load
};

// load's part: the folder text (len bytes, up to any NUL) with one separator added when the
// last byte is not one, followed by the temporary file's name. An empty folder text means the
// current folder: the file name alone, never a path at the file-system root.
void sumfetchload(sumfetchsettings &s, const char *folder, long len);

// "http://" HOST "/search?q=" and the expression percent-encoded as it is (Shift_JIS bytes).
// Empty when the expression is too long to be encoded.
std::string calcurl(const std::string &expression);

// The value of the "Result: " line of one "Calc".
std::string calc(sumfetchsettings &s, const std::string &expression);

// The plug-in's command table for the SAORI frame; instance is a sumfetchsettings.
bool sumfetchdispatch(void *instance, const std::string &command, const std::string &argument,
                      saorireply &reply);

// The separator of folder paths on this platform.
char folderseparator();
