// Fetching one URL into a file with libcurl. The three proxy choices map onto libcurl's own:
// null leaves the proxy alone, so libcurl takes the environment's http_proxy / no_proxy; ""
// is an explicit "no proxy", which also overrides the environment; any other text is the
// proxy, with "localhost" always reached directly. A connect takes at most 30 s and a
// transfer that stalls for 30 s is given up; the whole download, every redirect included,
// ends at the download's deadline, and the body stops at the page limit. The body goes from
// libcurl's receive buffer (100 KB) through stdio into the file and is never held whole.
//
// Redirects are followed here, not inside libcurl, so that each target is put to
// redirectallowed before anything is sent there; a redirect's own body is never kept.
#include "download.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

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
  // A redirect's body is not wanted: the transfer ends here, and the next hop (if any) starts.
  if (s.redirect) return 0;
  size_t n = size * count;
  long long room = kDownloadPageLimit - s.kept;
  size_t take = static_cast<long long>(n) < room ? n : static_cast<size_t>(room);
  size_t written = take ? std::fwrite(data, 1, take, s.file) : 0;
  s.kept += static_cast<long long>(written);
  // Anything short of n ends the transfer: past the limit nothing more is wanted, and what
  // cannot be written cannot be kept. The result stays 1 and the file holds what came.
  return written;
}

long long millisecondssince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int downloadinto(const char *proxy, const char *agent, const char *url, std::FILE *file) {
  const auto start = std::chrono::steady_clock::now();
  CURL *curl = curl_easy_init();
  if (!curl) return 0;
  sink body = {curl, file, 0, false, false, false};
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

  int result = 0;
  try {
    std::string target = url;
    for (int redirects = 0;; ++redirects) {
      // The whole download, name lookups and every hop included: a server that drips bytes or
      // header lines keeps the stall limit above from ever firing.
      long long left = static_cast<long long>(kDownloadDeadlineMs) - millisecondssince(start);
      if (left <= 0) break;
      curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
      curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
      body.location = body.redirect = false;
      CURLcode rc = curl_easy_perform(curl);
      // Opened means a response arrived, its head whole: an error page counts, and so does a
      // body that broke off or ran into the deadline or the limit, and a redirect not
      // followed. No response at all (no proxy, no host, no connection, a server that never
      // answered or never ended its header lines) is the failure.
      if (rc == CURLE_OK || body.headed) result = 1;
      if (!body.redirect) break;
      // One redirect too many, or one that may not be followed: the page is empty.
      char *next = nullptr;
      curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next);
      if (!next || redirects == kDownloadRedirectLimit || !redirectallowed(target, next)) break;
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
