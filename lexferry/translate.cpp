// The translation request: the source text goes to the web translation service in UTF-8 as
// one GET request; the result page comes back into the page file and is converted into the
// work file, in the host's code page, for the script engine to read.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "codepage.h"
#include "download.h"
#include "lexferry.h"
#include "ownfile.h"
#include "textutil.h"

std::string translationurl(const lexbuild &b, const char *encoded) {
  // The fixed "translate" value is the percent-encoded UTF-8 of the button text the service's
  // own form sends ("translate", in Japanese).
  std::string url = "http://";
  url += b.host;
  url += "/amitext/indexUTF8.jsp?c_id=";
  url += b.clientid;
  url += "&lang=JA&langpair=";
  url += b.langpair;
  url += "&sourceText=";
  url += encoded;
  url += "&translate=%E7%BF%BB%E8%A8%B3%E3%81%99%E3%82%8B";
  return url;
}

bool convertpage(const char *page, std::size_t n, std::string &out) {
  // Conversion stops at the page's first zero byte, like the terminated text it is read as.
  const void *nul = std::memchr(page, '\0', n);
  if (nul) n = static_cast<std::size_t>(static_cast<const char *>(nul) - page);
  try {
    // A C1 control or private-use character of the page would reach the engine as a byte
    // that Windows reads back as that character (U+0080 as 0x80, U+E000 as 0xF040): each
    // becomes U+30FB first, the same on every build.
    std::string text = utf8withoutprivate(page, n);
    if (!utf8toansi(text.data(), text.size(), out)) return false;
    out.push_back('\0');
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

namespace {

// Reads the whole page file in one piece. False when it cannot be read or memory runs out.
bool readpage(std::FILE *f, std::vector<char> &page) {
  if (std::fseek(f, 0, SEEK_END) != 0) return false;
  long size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return false;
  try {
    page.resize(static_cast<std::size_t>(size) + 1);
  } catch (const std::bad_alloc &) {
    return false;
  }
  std::size_t got = std::fread(page.data(), 1, static_cast<std::size_t>(size), f);
  page.resize(got);
  return true;
}

int fetchandconvert(const lexbuild &b, const lexsettings &s, const char *workpath,
                    const char *source, const std::string &pagepath, ownfileid *pageid,
                    ownfileid *workid) {
  std::string utf8;
  if (!ansitoutf8(source, std::strlen(source), utf8)) return 0;
  std::vector<char> encoded(utf8.size() * 3 + 1, '\0');
  urlencode(utf8.c_str(), encoded.data(), static_cast<int>(utf8.size() * 3));
  std::string url = translationurl(b, encoded.data());

  // Both files are the plug-in's own, made anew (see ownfile.h). Without a page file nothing
  // is fetched.
  std::FILE *pagefile = ownfilecreate(pagepath.c_str(), pageid);
  if (!pagefile) return 0;
  int result = downloadinto(s.haveproxy ? s.proxy.c_str() : nullptr, b.buildname, url.c_str(), pagefile);

  // Whatever arrived, even after a failed download, becomes the work file. The page is read
  // back from the very file it went into, never by its name again.
  std::vector<char> page;
  bool read = std::fflush(pagefile) == 0 && readpage(pagefile, page);
  std::fclose(pagefile);
  std::FILE *out = ownfilecreate(workpath, workid);
  if (!out) return 0;
  std::string converted;
  if (!read || !convertpage(page.data(), page.size(), converted)) {
    std::fclose(out);
    return 0;
  }
  bool written = std::fwrite(converted.data(), 1, converted.size(), out) == converted.size();
  if (std::fclose(out) != 0) written = false;
  return written ? result : 0;
}

}  // namespace

int translationrequest(const lexbuild &b, const lexsettings &s, const char *workpath,
                       const char *source, ownfileid *workid) {
  int result = 0;
  std::string pagepath;
  ownfileid pageid;
  try {
    pagepath = std::string(workpath) + ".utf8";
    result = fetchandconvert(b, s, workpath, source, pagepath, &pageid, workid);
  } catch (const std::bad_alloc &) {
    result = 0;
  }
  if (!pagepath.empty()) ownfileremove(pagepath.c_str(), pageid);
  return result;
}
