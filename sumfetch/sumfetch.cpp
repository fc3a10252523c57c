// "Calc" and "SetProxy". A Calc runs: connection probe, percent-encoding of the expression,
// download of the search page into the temporary file through the chosen proxy, extraction,
// deletion of the file. A failed download leaves the (empty) file behind, as it always did.
#include "sumfetch.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "connected.h"
#include "download.h"
#include "extract.h"
#include "ownfile.h"
#include "textutil.h"

#ifndef SUMFETCH_SEARCH_HOST
#error "SUMFETCH_SEARCH_HOST (the search engine's host) is set by the build"
#endif

static const char kTempName[] = "sumfetch.$$$";
static const char kAgent[] = "sumfetch.dll";

void sumfetchload(sumfetchsettings &s, const char *folder, long len) {
  try {
    std::string path;
    if (folder && len > 0) {
      const char *end = static_cast<const char *>(std::memchr(folder, '\0', static_cast<std::size_t>(len)));
      path.assign(folder, end ? static_cast<std::size_t>(end - folder) : static_cast<std::size_t>(len));
    }
    if (!path.empty() && path.back() != folderseparator()) path += folderseparator();
    s.temppath = path + kTempName;
  } catch (const std::bad_alloc &) {
    // Without memory for the path the plug-in stays as if never loaded: "Calc" then answers
    // ERR_DOWNLOAD and writes no file, rather than using a half-made path.
    s.temppath.clear();
  }
}

std::string calcurl(const std::string &expression) {
  std::size_t n = expression.size();
  if (n > static_cast<std::size_t>(INT_MAX / 3)) return std::string();
  std::vector<char> encoded(3 * n + 1);
  encoded[0] = '\0';
  urlencode(expression.c_str(), encoded.data(), static_cast<int>(3 * n));
  return std::string("http://") + SUMFETCH_SEARCH_HOST + "/search?q=" + encoded.data();
}

std::string calc(sumfetchsettings &s, const std::string &expression) {
  if (!isconnected()) return "ERR_CONNECT";
  std::string url = calcurl(expression);
  const char *proxy = nullptr;   // the system's settings
  if (s.proxymode == proxydirect)
    proxy = "";
  else if (s.proxymode == proxynamed)
    proxy = s.proxytext.c_str();
  // Before load there is no file to fetch into: nothing is fetched and nothing written. The
  // page is a file of the plug-in's own (whatever stood under its name is removed, never
  // written through); when it cannot be made, nothing is fetched either.
  if (url.empty() || s.temppath.empty()) return "ERR_DOWNLOAD";
  ownfileid id;
  std::FILE *page = ownfilecreate(s.temppath.c_str(), &id);
  if (!page) return "ERR_DOWNLOAD";
  int fetched = downloadinto(proxy, kAgent, url.c_str(), page);
  std::fclose(page);
  if (!fetched) return "ERR_DOWNLOAD";
  // Read back only if the name still holds that very file.
  char *answer = nullptr;
  if (std::FILE *f = ownfilereopen(s.temppath.c_str(), id, "rt")) {
    extractresultfrom(f, answer);
    std::fclose(f);
  }
  ownfileremove(s.temppath.c_str(), id);   // a failing delete is of no consequence
  if (!answer) return "ERR_CALC";
  // Freed also when the copy runs out of memory (answers longer than a short string).
  std::unique_ptr<char, void (*)(void *)> owned(answer, std::free);
  return std::string(answer);
}

bool sumfetchdispatch(void *instance, const std::string &command, const std::string &argument,
                      saorireply &reply) {
  sumfetchsettings &s = *static_cast<sumfetchsettings *>(instance);
  if (command == "SetProxy") {
    if (argument == "DEFAULT") {
      s.proxymode = proxysystem;
    } else if (argument == "UNUSED") {
      s.proxymode = proxydirect;
    } else {
      s.proxymode = proxynamed;
      s.proxytext = argument;
    }
    reply.status = saoristatus::nocontent;
    return true;
  }
  if (command == "Calc") {
    reply.status = saoristatus::ok;
    reply.line("Result", calc(s, argument));
    return true;
  }
  return false;
}
