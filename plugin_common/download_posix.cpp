// Fetching one URL into a file with libcurl. The three proxy choices map onto libcurl's own:
// null leaves the proxy alone, so libcurl takes the environment's http_proxy / no_proxy; ""
// is an explicit "no proxy", which also overrides the environment; any other text is the
// proxy, with "localhost" always reached directly. A connect takes at most 30 s and a
// transfer that stalls for 30 s is given up; the whole download, every redirect included,
// ends at the download's deadline, and the body stops at the page limit. The body goes from
// libcurl's receive buffer (100 KB) through stdio into the file and is never held whole.
//
// Redirects are followed here, not inside libcurl, so that each target is put to
// redirectallowed before anything is sent there; a redirect's own body is never kept. Every
// connection that libcurl opens to a server (not to the proxy) is put to netmayconnect first,
// through the open-socket callback, which sees the address the name resolved to: a download
// that began on the web never connects to this machine or to a private network, whatever name
// led there. Where a proxy makes the connection, the target's text is all there is to judge
// (urlhostmaybereached).
//
// Name lookups are libcurl's own, in a thread of its resolver, bounded by the connect time-out
// and the deadline. When the deadline comes first, libcurl is told not to wait for that thread
// (CURLOPT_QUICK_EXIT): it is left to end on its own, and libcurl is kept mapped for the rest of
// the process, so that a plug-in unloaded meanwhile (and libcurl with it, were it not kept)
// never has that thread return into code that is gone.
#include "download.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "netplace.h"
#include "ownfile.h"
#include "redirect.h"

namespace {

const long kTimeoutSeconds = 30;

struct sink {
  CURL *curl;
  std::FILE *file;
  long long kept;
  bool headed;     // a response's head (status line and header lines) has ended
  bool location;   // the response being read has a Location header
  bool redirect;   // it is a redirect: its body is not the page
  long long skipped;   // bytes of redirects' bodies read and dropped
};

size_t headerline(char *data, size_t size, size_t count, void *to) {
  sink &s = *static_cast<sink *>(to);
  size_t n = size * count;
  if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
    s.location = false;   // a new response (after an interim one) begins
  } else if (n > 9 && curl_strnequal(data, "Location:", 9)) {
    for (size_t i = 9; i < n; ++i)
      if (data[i] != ' ' && data[i] != '\t' && data[i] != '\r' && data[i] != '\n') s.location = true;
  } else if (n == 0 || data[0] == '\r' || data[0] == '\n') {
    s.headed = true;
    long code = 0;
    curl_easy_getinfo(s.curl, CURLINFO_RESPONSE_CODE, &code);
    s.redirect = code >= 300 && code < 400 && s.location;
  }
  return n;
}

size_t writebody(char *data, size_t size, size_t count, void *to) {
  sink &s = *static_cast<sink *>(to);
  size_t n = size * count;
  // A redirect's body is not wanted, but it is read to its end (up to the page limit): libcurl
  // tells where a redirect goes only once its transfer has ended well, and ending it here
  // would lose every redirect whose answer has a body, which is nearly every server's.
  if (s.redirect) {
    s.skipped += static_cast<long long>(n);
    return s.skipped <= kDownloadPageLimit ? n : 0;
  }
  long long room = kDownloadPageLimit - s.kept;
  size_t take = static_cast<long long>(n) < room ? n : static_cast<size_t>(room);
  size_t written = take ? std::fwrite(data, 1, take, s.file) : 0;
  s.kept += static_cast<long long>(written);
  // Anything short of n ends the transfer: past the limit nothing more is wanted, and what
  // cannot be written cannot be kept. The result stays 1 and the file holds what came.
  return written;
}

// Where the connections of one download may go. origin is the address where the download
// began: that of its first connection to a server, or, when a proxy made that one, what the
// start URL's text tells (family 0 when it tells nothing, which counts as the web).
struct judge {
  bool mayproxy = false;               // this hop may go through a proxy
  bool proxyknown = false;             // and then to one of these places
  std::vector<netaddress> proxies;
  unsigned proxyport = 0;
  bool originset = false;
  netaddress origin;
  bool refused = false;                // a connection was refused this hop
};

netaddress fromsockaddr(const struct sockaddr *sa, unsigned *port) {
  netaddress a;
  if (sa->sa_family == AF_INET) {
    const sockaddr_in *in = reinterpret_cast<const sockaddr_in *>(sa);
    a.family = 4;
    std::memcpy(a.bytes, &in->sin_addr, 4);
    *port = ntohs(in->sin_port);
  } else if (sa->sa_family == AF_INET6) {
    const sockaddr_in6 *in6 = reinterpret_cast<const sockaddr_in6 *>(sa);
    a.family = 6;
    std::memcpy(a.bytes, &in6->sin6_addr, 16);
    a.scope = in6->sin6_scope_id;
    *port = ntohs(in6->sin6_port);
  }
  return a;
}

curl_socket_t opensocket(void *to, curlsocktype purpose, struct curl_sockaddr *address) {
  judge &j = *static_cast<judge *>(to);
  unsigned port = 0;
  netaddress a = fromsockaddr(&address->addr, &port);
  bool judged = purpose == CURLSOCKTYPE_IPCXN && (a.family == 4 || a.family == 6);
  if (judged && j.mayproxy) {
    // The proxy is the user's choice and goes anywhere it is told; the place it connects to
    // is judged by the text. A proxy whose place is not known cannot be told apart from the
    // servers: then nothing of the hop is judged here.
    if (!j.proxyknown) judged = false;
    for (const netaddress &p : j.proxies)
      if (netsameaddress(p, a) && port == j.proxyport) judged = false;
  }
  if (judged) {
    if (!j.originset) {
      j.origin = a;
      j.originset = true;
    } else if (!netmayconnect(j.origin, a)) {
      j.refused = true;
      return CURL_SOCKET_BAD;
    }
  }
  return socket(address->family, address->socktype, address->protocol);
}

// The proxy that libcurl takes from the environment for url's scheme, as libcurl looks for
// it: "http_proxy" (only so written) for http, "https_proxy" or "HTTPS_PROXY" for https, then
// "all_proxy" or "ALL_PROXY". "" for none.
std::string environmentproxy(const std::string &url) {
  bool https = curl_strnequal(url.c_str(), "https:", 6);
  const char *names[] = {https ? "https_proxy" : "http_proxy", https ? "HTTPS_PROXY" : nullptr, "all_proxy",
                         "ALL_PROXY"};
  for (const char *name : names) {
    const char *value = name ? std::getenv(name) : nullptr;
    if (value && *value) return value;
  }
  return std::string();
}

// Where the proxy named by text is, as far as its text tells without a look-up (see
// urlhostorigin); false when it names a host that only a resolver knows. libcurl's default
// proxy port is 1080, 443 for an https proxy.
bool proxyplace(const std::string &text, std::vector<netaddress> *places, unsigned *port) {
  std::string url = text.find("://") == std::string::npos ? "http://" + text : text;
  bool plain;
  std::string host = urlhost(url, &plain);
  if (!plain || host.empty()) return false;
  std::size_t hostat = url.find(host, url.find("://") + 3);
  std::size_t after = hostat + host.size();
  *port = curl_strnequal(url.c_str(), "https:", 6) ? 443 : 1080;
  if (after < url.size() && url[after] == ':') *port = static_cast<unsigned>(std::strtoul(url.c_str() + after + 1, nullptr, 10));
  places->clear();
  netaddress a = urlhostorigin(url);
  if (a.family == 0) return false;
  places->push_back(a);
  // A name of this machine: a proxy there listens on either loopback address.
  if (loopbackhost(host) || netownname(host)) {
    netaddress six;
    six.family = 6;
    six.bytes[15] = 1;
    places->push_back(six);
  }
  for (const netaddress &listed : nethostsfile(host)) places->push_back(listed);
  return true;
}

// Sets up the judge for one hop to url.
void judgehop(judge &j, const char *proxy, const std::string &url) {
  std::string text = proxy ? std::string(proxy) : environmentproxy(url);
  j.mayproxy = !text.empty();
  j.proxyknown = j.mayproxy && proxyplace(text, &j.proxies, &j.proxyport);
  j.refused = false;
}

// libcurl stays mapped for the rest of the process once a download has run: a lookup that
// the deadline left behind may still be running in its resolver's thread.
void keeplibcurl() {
  static const bool kept = [] {
    Dl_info info;
    void *self = reinterpret_cast<void *>(&curl_easy_init);
    const char *name = dladdr(self, &info) && info.dli_fname ? info.dli_fname : "libcurl.so.4";
    return dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
  }();
  (void)kept;
}

long long millisecondssince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int downloadinto(const char *proxy, const char *agent, const char *url, std::FILE *file) {
  const auto start = std::chrono::steady_clock::now();
  keeplibcurl();
  CURL *curl = curl_easy_init();
  if (!curl) return 0;
  sink body = {curl, file, 0, false, false, false, 0};
  judge where;
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent);
  if (proxy) {
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy);
    if (*proxy) curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost");
  }
  // Only the web: never file:, never another scheme.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);   // a library inside a host: no signals
  // The receive buffer that each piece of the body passes through on its way to the file
  // (the same size the curl tool uses; the body is never held whole).
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 100L * 1024);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writebody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, headerline);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &body);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, opensocket);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &where);
  // At the deadline, a name lookup still running is not waited for (see above).
  curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);

  int result = 0;
  try {
    std::string target = url;
    for (int redirects = 0;; ++redirects) {
      // The whole download, name lookups and every hop included: a server that drips bytes or
      // header lines keeps the stall limit above from ever firing.
      long long left = static_cast<long long>(kDownloadDeadlineMs) - millisecondssince(start);
      if (left <= 0) break;
      judgehop(where, proxy, target);
      curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
      curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
      body.location = body.redirect = false;
      CURLcode rc = curl_easy_perform(curl);
      // Opened means a response arrived, its head whole: an error page counts, and so does a
      // body that broke off or ran into the deadline or the limit, and a redirect not
      // followed. No response at all (no proxy, no host, no connection, a server that never
      // answered or never ended its header lines) is the failure.
      if (rc == CURLE_OK || body.headed) result = 1;
      // A first hop that only a proxy made: where it began is what its URL tells.
      if (!where.originset) {
        where.origin = urlhostorigin(target);
        where.originset = true;
      }
      if (!body.redirect) break;
      // One redirect too many, or one that may not be followed: the page is empty.
      char *next = nullptr;
      curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next);
      if (!next || redirects == kDownloadRedirectLimit || !redirectallowed(target, next) ||
          !urlhostmaybereached(where.origin, next))
        break;
      target = next;
    }
  } catch (const std::bad_alloc &) {
    // A URL that does not fit in memory: what arrived so far stands.
  }
  curl_easy_cleanup(curl);
  return result;
}

int downloadfile(const char *proxy, const char *agent, const char *url, const char *outputpath) {
  // The file exists, empty, before anything goes over the network. A file that cannot be
  // made gives 0 at once: nothing would be kept, so nothing is fetched.
  ownfileid id;
  std::FILE *file = ownfilecreate(outputpath, &id);
  if (!file) return 0;
  int result = downloadinto(proxy, agent, url, file);
  std::fclose(file);
  return result;
}
