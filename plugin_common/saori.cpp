// The SAORI/1.0 request frame: copy, classify, dispatch, answer.
#include "saori.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "hostblock.h"

static const char kBadRequest[] = "SAORI/1.0 400 Bad Request\r\n\r\n";
static const char kNoContent[] = "SAORI/1.0 204 No Content\r\n\r\n";

int getargument(const char *text, int n, std::string &out) {
  char header[32];
  std::snprintf(header, sizeof header, "Argument%d: ", n);
  // The first occurrence anywhere wins, even inside another line's value: hosts write the
  // argument lines in order, and this is how every SAORI plug-in of the host reads them.
  const char *hit = std::strstr(text, header);
  if (!hit) return 0;
  const char *value = hit + std::strlen(header);
  const char *end = std::strchr(value, '\r');
  out.assign(value, end ? static_cast<std::size_t>(end - value) : std::strlen(value));
  return 1;
}

std::string saorianswer(const char *text, saoridispatch dispatch, void *instance) {
  if (std::strncmp(text, "GET Version", 11) == 0) return kNoContent;
  if (std::strncmp(text, "EXECUTE", 7) != 0) return kBadRequest;

  std::string command, argument;
  if (!getargument(text, 0, command) || !getargument(text, 1, argument)) return kBadRequest;

  saorireply reply;
  if (!dispatch(instance, command, argument, reply)) return kBadRequest;
  switch (reply.status) {
    case saoristatus::ok:
      return "SAORI/1.0 200 OK\r\nCharset: Shift_JIS\r\n" + reply.lines + "\r\n";
    case saoristatus::nocontent:
      return kNoContent;
    case saoristatus::badrequest:
      break;
  }
  return kBadRequest;
}

char *saorirequest(char *block, long *len, saoridispatch dispatch, void *instance) {
  if (!len) {
    hostfree(block);
    return nullptr;
  }
  // The host's length is trusted for positive values; a negative one cannot describe any
  // bytes, so it reads as an empty request (which is answered 400).
  long n = *len > 0 && block ? *len : 0;
  *len = 0;
  char *text = static_cast<char *>(std::malloc(static_cast<std::size_t>(n) + 1));
  if (text) {
    if (n) std::memcpy(text, block, static_cast<std::size_t>(n));
    text[n] = '\0';
  }
  hostfree(block);
  if (!text) return nullptr;

  char *answer = nullptr;
  try {
    std::string a = saorianswer(text, dispatch, instance);
    answer = hostalloc(a.size());
    if (answer) {
      std::memcpy(answer, a.data(), a.size());
      *len = static_cast<long>(a.size());
    }
  } catch (const std::bad_alloc &) {
    answer = nullptr;   // no answer rather than an exception across the export
  }
  std::free(text);
  return answer;
}
