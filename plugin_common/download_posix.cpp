// Fetching one URL into a file with libcurl. The three proxy choices map onto libcurl's own:
// null leaves the proxy alone, so libcurl takes the environment's http_proxy / no_proxy; ""
// is an explicit "no proxy", which also overrides the environment; any other text is the
// proxy, with "localhost" always reached directly. A connect takes at most 30 s and a
// transfer that stalls for 30 s is given up; the whole transfer has no limit. The body goes
// from libcurl's receive buffer (100 KB) through stdio into the file and is never held whole.
#include "download.h"

#include <curl/curl.h>

#include <cstdio>

namespace {

const long kTimeoutSeconds = 30;

size_t writebody(char *data, size_t size, size_t count, void *file) {
  size_t n = size * count;
  // A short write ends the transfer: there is no point in receiving what cannot be kept.
  // The result stays 1 (the URL was opened) and the file holds what was written.
  return std::fwrite(data, 1, n, static_cast<FILE *>(file));
}

}  // namespace

int downloadfile(const char *proxy, const char *agent, const char *url, const char *outputpath) {
  // The file exists, empty, before anything goes over the network. A file that cannot be
  // created gives 0 at once: nothing would be kept, so nothing is fetched.
  FILE *file = std::fopen(outputpath, "w+b");
  if (!file) return 0;

  int result = 0;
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
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);   // a library inside a host: no signals
    // The receive buffer that each piece of the body passes through on its way to the file
    // (the same size the curl tool uses; the body is never held whole).
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 100L * 1024);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writebody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);

    CURLcode rc = curl_easy_perform(curl);
    // Opened means a response arrived: an error page counts, and so does a body that broke
    // off. No response at all (no proxy, no host, no connection) is the failure.
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    result = (rc == CURLE_OK || status != 0) ? 1 : 0;
    curl_easy_cleanup(curl);
  }
  std::fclose(file);
  return result;
}
