// Fetching one URL into a file with WinInet, synchronously, within the download's deadline.
//
// The transfer runs on a thread of its own: open the Internet handle with the caller's proxy
// choice, set the five time-outs to 30 s, open the URL bypassing the cache, and copy the body
// through a 1024-byte buffer into the file, up to the page limit. The HTTP status is not
// looked at, except that redirects are followed here (up to the redirect limit) rather than
// inside WinInet, so that a redirect loop is counted, the deadline is seen between hops, and
// each target is put to redirectallowed before WinInet goes there (it would follow ftp:).
//
// The caller's thread (the host's) waits for that thread until the deadline. The time-outs
// alone cannot bound a download: on Windows they count per step, so a server that sends a
// byte now and then holds a call for ever, and Wine's WinInet ignores the receive time-outs
// altogether. At the deadline the caller closes the transfer's handles, which is WinInet's
// own way to end a call blocked in another thread. Wine's WinInet does not end the call that
// way (a closed handle stays alive while a call uses it, and so does its socket), so the
// caller also has the transfer's thread cancel its own pending socket I/O, until it ends.
// Either way downloadfile returns only once the thread has ended and every handle it opened
// is closed: nothing of the download outlives the call.
//
// Where this machine connects to a server itself (no proxy, or a host that the proxy settings
// bypass), the thread looks the name up first, bounded by the deadline (resolve.h: a lookup
// that outlives the deadline runs on in a thread that holds the plug-in's module), and puts
// every address to netmayconnect: a download that began on the web never goes on to this
// machine or to a private network. WinInet then looks the name up again for itself, and its
// status callback tells the address it connects to: one that the rule refuses (a name that
// answered differently the second time) makes the page count as a refused redirect's, empty.
// A name that cannot be looked up by the deadline is never handed to WinInet, whose own lookup
// has no bound. Where a proxy connects, the target's text is judged (urlhostmaybereached).
#include <winsock2.h>
#include <windows.h>
#include <wininet.h>
#include <shlwapi.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "download.h"
#include "netplace.h"
#include "ownfile.h"
#include "redirect.h"
#include "resolve.h"

namespace {

const DWORD kStepTimeoutMs = 30000;
// Once the deadline has passed, how often the transfer's thread is asked again to give up.
const DWORD kCancelRoundMs = 50;
// The handle values looked through for sockets, and the most sockets kept from one look.
const UINT_PTR kHandleValueLimit = 0x10000;
const int kMaxSockets = 256;

struct transfer {
  const char *proxy, *agent, *url;
  std::FILE *file;
  CRITICAL_SECTION lock;
  // The handles the thread has open. Whichever side closes one first takes it out, under the
  // lock, so that each is closed exactly once.
  HINTERNET internet = nullptr, page = nullptr;
  // Set once, under the lock, at the deadline.
  volatile LONG expired = 0;
  // Under the lock: the process's sockets when the thread was last asked to give up.
  SOCKET sockets[kMaxSockets];
  int nsockets = 0;
  // The thread's answer, read once it has ended: 1 as soon as a response arrived.
  int result = 0;
  netdeadline deadline;
  // Where the download began (see netplace.h), and whether that is known yet; whether the hop
  // under way connects by itself, and whether WinInet told of a connection the rule refuses.
  netaddress origin;
  bool originset = false;
  bool direct = false;
  volatile LONG refused = 0;
};

bool isexpired(transfer &t) { return InterlockedCompareExchange(&t.expired, 0, 0) != 0; }

// Puts a handle that the thread just got where the deadline can close it. False, with the
// handle closed, when the deadline has passed already.
bool keep(transfer &t, HINTERNET handle, HINTERNET transfer::*slot) {
  EnterCriticalSection(&t.lock);
  bool late = t.expired != 0;
  if (!late) t.*slot = handle;
  LeaveCriticalSection(&t.lock);
  if (late) InternetCloseHandle(handle);
  return !late;
}

// Closes the handle in slot unless the deadline took it first.
void release(transfer &t, HINTERNET transfer::*slot) {
  EnterCriticalSection(&t.lock);
  HINTERNET handle = t.*slot;
  t.*slot = nullptr;
  LeaveCriticalSection(&t.lock);
  if (handle) InternetCloseHandle(handle);
}

// The text of a response header, or "" when there is none.
std::string header(HINTERNET page, DWORD which) {
  std::string text(256, '\0');
  for (int tries = 0; tries < 2; ++tries) {
    DWORD len = static_cast<DWORD>(text.size());
    if (HttpQueryInfoA(page, which, &text[0], &len, nullptr)) {
      text.resize(len);
      return text;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    text.assign(len + 1, '\0');
  }
  return std::string();
}

// Where a redirect answer points, made absolute against the URL that it answered; "" when
// the answer is no redirect (or names no place to go), so that its body is the page.
std::string redirecttarget(HINTERNET page, const std::string &base) {
  DWORD status = 0, len = sizeof status;
  if (!HttpQueryInfoA(page, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &len, nullptr))
    return std::string();
  if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
    return std::string();
  std::string location = header(page, HTTP_QUERY_LOCATION);
  if (location.empty()) return std::string();
  // Spaces encoded, nothing else: what WinInet does with a Location it follows itself.
  std::string target(base.size() + location.size() + 64, '\0');
  for (int tries = 0; tries < 2; ++tries) {
    DWORD n = static_cast<DWORD>(target.size());
    if (InternetCombineUrlA(base.c_str(), location.c_str(), &target[0], &n, ICU_ENCODE_SPACES_ONLY)) {
      target.resize(n);
      return target;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    target.assign(n + 1, '\0');
  }
  return std::string();
}

// The body into the file, as it arrives: each read takes no more than is there already, so
// that a body that drips reaches the file byte by byte and nothing is held back at the
// deadline. Ends at the end of the body, a failing read, the page limit or the deadline.
void copybody(transfer &t, HINTERNET page) {
  char buffer[1024];
  long long kept = 0;
  while (kept < kDownloadPageLimit && !isexpired(t)) {
    DWORD available = 0, got = 0;
    if (!InternetQueryDataAvailable(page, &available, 0, 0) || available == 0) break;
    DWORD want = available < sizeof buffer ? available : static_cast<DWORD>(sizeof buffer);
    if (kDownloadPageLimit - kept < want) want = static_cast<DWORD>(kDownloadPageLimit - kept);
    if (!InternetReadFile(page, buffer, want, &got) || got == 0) break;
    std::fwrite(buffer, got, 1, t.file);
    kept += got;
  }
}

// WinInet's word of the address it resolved a name to or connects to, as text; judged where
// the hop connects by itself. Any other status is of no interest here.
void CALLBACK status(HINTERNET, DWORD_PTR context, DWORD code, LPVOID info, DWORD length) {
  if (code != INTERNET_STATUS_NAME_RESOLVED && code != INTERNET_STATUS_CONNECTING_TO_SERVER) return;
  transfer &t = *reinterpret_cast<transfer *>(context);
  if (!t.direct || !t.originset || !info || length == 0 || length > 64) return;
  const char *text = static_cast<const char *>(info);
  std::size_t n = 0;
  while (n < length && text[n]) ++n;
  if (n == length) return;   // not a string
  netaddress a;
  if (netaddressfromtext(text, &a) && !netmayconnect(t.origin, a)) InterlockedExchange(&t.refused, 1);
}

// Whether WinInet connects to url's server itself, rather than through a proxy: with no proxy
// at all, or for a host that the proxy settings bypass (the named proxy's "localhost", the
// system's "<local>" for names without a dot, and the system's listed names and patterns).
bool connectsitself(HINTERNET internet, const transfer &t, const std::string &url) {
  bool plain;
  std::string host = urlhost(url, &plain);
  for (char &c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (t.proxy && !*t.proxy) return true;
  if (t.proxy) return host == "localhost";
  // The system's settings: asked of WinInet.
  DWORD size = 0;
  InternetQueryOptionA(internet, INTERNET_OPTION_PROXY, nullptr, &size);
  std::string buffer(size + 1, '\0');
  if (size == 0 || !InternetQueryOptionA(internet, INTERNET_OPTION_PROXY, &buffer[0], &size)) return true;
  const INTERNET_PROXY_INFO *info = reinterpret_cast<const INTERNET_PROXY_INFO *>(buffer.data());
  if (info->dwAccessType != INTERNET_OPEN_TYPE_PROXY || !info->lpszProxy || !*info->lpszProxy) return true;
  std::string bypass = info->lpszProxyBypass ? reinterpret_cast<const char *>(info->lpszProxyBypass) : "";
  for (char &c : bypass) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t at = 0;
  while (at < bypass.size()) {
    std::size_t end = bypass.find_first_of(" ;,", at);
    std::string entry = bypass.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? bypass.size() : end + 1;
    if (entry.empty()) continue;
    if (entry == "<local>" ? host.find('.') == std::string::npos : PathMatchSpecA(host.c_str(), entry.c_str()))
      return true;
  }
  return false;
}

// Before a hop that connects by itself: the name looked up within the deadline and every
// address put to the rule; the first hop's first address is where the download began. False
// when the hop must not be made (no address by the deadline, or one that the rule refuses).
bool judgedirect(transfer &t, const std::string &url) {
  bool plain;
  std::string host = urlhost(url, &plain);
  if (host.size() > 1 && host[0] == '[') host = host.substr(1, host.size() - 2);
  std::vector<netaddress> all, six;
  netresolve(host.c_str(), 4, t.deadline, &all);
  if (netmillisleft(t.deadline) > 0) netresolve(host.c_str(), 6, t.deadline, &six);
  all.insert(all.end(), six.begin(), six.end());
  if (all.empty()) return false;
  if (!t.originset) {
    t.origin = all.front();
    t.originset = true;
  }
  for (const netaddress &a : all)
    if (!netmayconnect(t.origin, a)) return false;
  return true;
}

void fetch(transfer &t) {
  DWORD access = INTERNET_OPEN_TYPE_PRECONFIG;
  const char *proxylist = nullptr;
  const char *bypass = nullptr;
  if (t.proxy && !*t.proxy) {
    access = INTERNET_OPEN_TYPE_DIRECT;
  } else if (t.proxy) {
    access = INTERNET_OPEN_TYPE_PROXY;
    proxylist = t.proxy;
    bypass = "localhost";
  }
  HINTERNET internet = InternetOpenA(t.agent, access, proxylist, bypass, 0);
  if (!internet || !keep(t, internet, &transfer::internet)) return;
  static const DWORD options[] = {
      INTERNET_OPTION_CONNECT_TIMEOUT,      INTERNET_OPTION_CONTROL_SEND_TIMEOUT,
      INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
      INTERNET_OPTION_DATA_RECEIVE_TIMEOUT};
  for (DWORD option : options) {
    DWORD timeout = kStepTimeoutMs;
    InternetSetOptionA(internet, option, &timeout, sizeof timeout);
  }
  InternetSetStatusCallbackA(internet, status);
  std::string target = t.url;
  for (int redirects = 0;; ++redirects) {
    t.direct = connectsitself(internet, t, target);
    if (t.direct && !judgedirect(t, target)) return;
    InterlockedExchange(&t.refused, 0);
    HINTERNET page = InternetOpenUrlA(internet, target.c_str(), nullptr, 0,
                                      INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_AUTO_REDIRECT,
                                      reinterpret_cast<DWORD_PTR>(&t));
    if (!page || !keep(t, page, &transfer::page)) return;
    // WinInet went where the rule does not let it: nothing of that answer is kept, as for a
    // redirect that is not followed (the first hop has no redirect to blame: nothing came).
    if (InterlockedCompareExchange(&t.refused, 0, 0)) return;
    t.result = 1;
    // A first hop that only a proxy made: where it began is what its URL tells.
    if (!t.originset) {
      t.origin = urlhostorigin(target);
      t.originset = true;
    }
    std::string next = redirecttarget(page, target);
    if (next.empty()) {
      copybody(t, page);
      return;
    }
    // One redirect too many, or one that may not be followed (off the web, into this
    // machine): the page is empty, as when the body of a redirect is not kept.
    if (redirects == kDownloadRedirectLimit || isexpired(t) || !redirectallowed(target, next) ||
        !urlhostmaybereached(t.origin, next))
      return;
    release(t, &transfer::page);
    target.swap(next);
  }
}

DWORD WINAPI run(void *arg) {
  transfer &t = *static_cast<transfer *>(arg);
  try {
    fetch(t);
  } catch (const std::bad_alloc &) {
    // A URL that does not fit in memory: what arrived so far stands.
  }
  release(t, &transfer::page);
  release(t, &transfer::internet);
  return 0;
}

// The deadline: the handles are taken from the thread and closed, which ends a call that the
// thread has blocked on them (on Windows), and every later WinInet call of the thread fails.
void expire(transfer &t) {
  EnterCriticalSection(&t.lock);
  InterlockedExchange(&t.expired, 1);
  HINTERNET page = t.page, internet = t.internet;
  t.page = t.internet = nullptr;
  LeaveCriticalSection(&t.lock);
  // Outside the lock: on Windows a close may wait for the blocked call to unwind, and that
  // call's thread may want the lock on its way out.
  if (page) InternetCloseHandle(page);
  if (internet) InternetCloseHandle(internet);
}

// Run by the transfer's thread when a wait of its own is alertable, as every blocking socket
// call of Wine's WinSock is: cancels that thread's pending I/O on the sockets found. CancelIo
// touches only I/O that the calling thread issued, so no other thread's socket is disturbed.
void CALLBACK cancelown(ULONG_PTR arg) {
  transfer &t = *reinterpret_cast<transfer *>(arg);
  EnterCriticalSection(&t.lock);
  for (int i = 0; i < t.nsockets; ++i) CancelIo(reinterpret_cast<HANDLE>(t.sockets[i]));
  LeaveCriticalSection(&t.lock);
}

// WinInet names no socket it uses, so the process's sockets are found by their handle values
// (a handle that is no socket just fails the question) and the thread cancels its own I/O on
// them: a blocked receive then fails, and the WinInet call that made it returns.
void cancelblocked(transfer &t, HANDLE thread) {
  WSADATA wsa;
  bool started = WSAStartup(MAKEWORD(1, 1), &wsa) == 0;
  EnterCriticalSection(&t.lock);
  t.nsockets = 0;
  for (UINT_PTR h = 4; h < kHandleValueLimit && t.nsockets < kMaxSockets; h += 4) {
    int type = 0, len = sizeof type;
    SOCKET s = static_cast<SOCKET>(h);
    if (getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char *>(&type), &len) == 0)
      t.sockets[t.nsockets++] = s;
  }
  LeaveCriticalSection(&t.lock);
  if (started) WSACleanup();
  QueueUserAPC(cancelown, thread, reinterpret_cast<ULONG_PTR>(&t));
}

}  // namespace

int downloadinto(const char *proxy, const char *agent, const char *url, std::FILE *file) {
  DWORD start = GetTickCount();
  transfer t;
  t.proxy = proxy;
  t.agent = agent;
  t.url = url;
  t.file = file;
  t.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDownloadDeadlineMs);
  InitializeCriticalSection(&t.lock);
  // Without a thread (the process is out of them) there is no way to keep the deadline:
  // nothing is fetched, as for a file that cannot be created.
  if (HANDLE thread = CreateThread(nullptr, 0, run, &t, 0, nullptr)) {
    DWORD spent = GetTickCount() - start;
    DWORD left = spent < kDownloadDeadlineMs ? static_cast<DWORD>(kDownloadDeadlineMs) - spent : 0;
    if (WaitForSingleObject(thread, left) == WAIT_TIMEOUT) {
      expire(t);
      while (WaitForSingleObject(thread, kCancelRoundMs) == WAIT_TIMEOUT) cancelblocked(t, thread);
    }
    CloseHandle(thread);
  }
  DeleteCriticalSection(&t.lock);
  return t.result;
}

int downloadfile(const char *proxy, const char *agent, const char *url, const char *outputpath) {
  // The file exists, empty, before any network call. A file that cannot be made gives 0 at
  // once: nothing would be kept, so nothing is fetched.
  ownfileid id;
  std::FILE *file = ownfilecreate(outputpath, &id);
  if (!file) return 0;
  int result = downloadinto(proxy, agent, url, file);
  std::fclose(file);
  return result;
}
