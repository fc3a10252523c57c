// Fetching one URL into a file with libcurl. The three proxy choices map onto libcurl's own:
// null leaves the proxy alone, so libcurl takes the environment's http_proxy / no_proxy; ""
// is an explicit "no proxy", which also overrides the environment; any other text is the
// proxy, with "localhost" always reached directly. A connect takes at most 30 s and a
// transfer that stalls for 30 s is given up; the whole transfer ends at the download's
// deadline, and the body stops at the page limit. The body goes from libcurl's receive
// buffer (100 KB) through stdio into the file and is never held whole.
#include "download.h"

#include <curl/curl.h>

#include <cstdio>

namespace {

const long kTimeoutSeconds = 30;

struct sink {
  std::FILE *file;
  long long kept;
  bool headed;   // a response's head (status line and header lines) has ended
};

size_t headerline(char *data, size_t size, size_t count, void *to) {
  size_t n = size * count;
  if (n == 0 || data[0] == '\r' || data[0] == '\n') static_cast<sink *>(to)->headed = true;
  return n;
}

size_t writebody(char *data, size_t size, size_t count, void *to) {
  sink &s = *static_cast<sink *>(to);
  size_t n = size * count;
  long long room = kDownloadPageLimit - s.kept;
  size_t take = static_cast<long long>(n) < room ? n : static_cast<size_t>(room);
  size_t written = take ? std::fwrite(data, 1, take, s.file) : 0;
  s.kept += static_cast<long long>(written);
  // Anything short of n ends the transfer: past the limit nothing more is wanted, and what
  // cannot be written cannot be kept. The result stays 1 and the file holds what came.
  return written;
}

}  // namespace

int downloadfile(const char *proxy, const char *agent, const char *url, const char *outputpath) {
  // The file exists, empty, before anything goes over the network. A file that cannot be
  // created gives 0 at once: nothing would be kept, so nothing is fetched.
  FILE *file = std::fopen(outputpath, "w+b");
  if (!file) return 0;

  int result = 0;
  sink body = {file, 0, false};
  CURL *curl = curl_easy_init();
  if (curl) {
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent);
    if (proxy) {
      curl_easy_setopt(curl, CURLOPT_PROXY, proxy);
      if (*proxy) curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost");
    }
    // Only the web: never file:, never a scheme a redirect might switch to.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(kDownloadRedirectLimit));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kTimeoutSeconds);
    // The whole download, name lookup and redirects included: a server that drips bytes or
    // header lines keeps the stall limit above from ever firing.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(kDownloadDeadlineMs));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);   // a library inside a host: no signals
    // The receive buffer that each piece of the body passes through on its way to the file
    // (the same size the curl tool uses; the body is never held whole).
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 100L * 1024);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writebody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, headerline);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &body);

    CURLcode rc = curl_easy_perform(curl);
    // Opened means a response arrived, its head whole: an error page counts, and so does a
    // body that broke off or ran into the deadline or the limit, and a redirect too many.
    // No response at all (no proxy, no host, no connection, a server that never answered or
    // never ended its header lines) is the failure.
    result = (rc == CURLE_OK || body.headed) ? 1 : 0;
    curl_easy_cleanup(curl);
  }
  std::fclose(file);
  return result;
}
