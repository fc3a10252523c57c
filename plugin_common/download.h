// Fetching one URL over HTTP into a local file, with the caller's choice of proxy handling:
// proxy null = the system's settings, "" = direct, any other text = that named proxy (with
// "localhost" bypassed). The body is streamed through a small buffer into the file.
//
// A download is bounded whatever the server or the proxy does: it returns at most
// kDownloadDeadlineMs after it started (a server that says nothing, drips bytes, sends header
// lines or a body without end, or redirects without end holds the host's only thread no
// longer), and keeps at most kDownloadPageLimit bytes of body (an endless body fills neither
// the disk nor, in the callers that read the page whole, the memory). Each connect, send and
// receive step still gives up after 30 s of silence where the platform honours that.
//
// Redirects are followed by the download itself, each one only where redirectallowed
// (redirect.h) lets it go: to http or https, and never from the web into this machine. Every
// connection that this machine makes to a server is put to netmayconnect (netplace.h) with
// the address it goes to: a download that began on the web never connects to this machine or
// to a private network, whatever name led there. Name lookups end by the deadline too.
#pragma once
#include <cstdio>

// The longest a download takes, from the call to the return.
constexpr unsigned long kDownloadDeadlineMs = 60000;
// The most body kept; a longer one is cut there, like a body that broke off.
constexpr long long kDownloadPageLimit = 16LL << 20;
// Redirects followed before the answer counts as the page (an empty one, for a redirect).
constexpr int kDownloadRedirectLimit = 20;

// 1 when a response arrived, its status line and header lines whole (its body, maybe cut
// short by a break, the deadline or the limit, is in the file, also for an HTTP error page;
// after one redirect too many, or one that leaves the web, the file is empty); 0 when none did
// (no connection, no proxy, no host, a server that never answered or never ended its header
// lines by the deadline).
//
// The body goes into file, an open stream, from where it stands; the caller keeps the file.
int downloadinto(const char *proxy, const char *agent, const char *url, std::FILE *file);

// The same into a new file of the plug-in's own at outputpath (see ownfile.h: whatever stood
// under the name is removed, never followed), which exists, empty, before anything goes over
// the network. 0 at once, with nothing fetched or written, when that file cannot be made.
int downloadfile(const char *proxy, const char *agent, const char *url, const char *outputpath);
