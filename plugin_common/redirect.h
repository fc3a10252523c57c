// Where a download may follow a redirect. A redirect comes from whoever answers a plain-HTTP
// request: the server, a proxy, or anyone on the way. Followed blindly it could take the
// plug-in off the web (ftp:, file:, gopher:, which the Windows download would open) or onto
// this machine's own services (a redirect to localhost goes straight past a named proxy, which
// bypasses "localhost"), whose pages the plug-in would then hand to the host's scripts.
//
// This is the one place that decides; both downloads ask it before every hop.
//
// The text of a URL can only tell so much: where this machine makes the connection, the
// address it goes to is put to netmayconnect (netplace.h) as well. Where a proxy resolves the
// name, the text is all there is; urlhostmaybereached judges what it can tell.
#pragma once
#include <string>

#include "netaddress.h"

// Whether a download that asked the absolute URL `from` may follow a redirect to the absolute
// URL `to`: only to http or https (any case), and never from a host that is not this machine
// to one that is (see loopbackhost). A target whose host is no valid URL host (a second port
// as in "host:80:80", a port that is no number up to 65535, an empty label as in "a..b" or
// ".a", more than one dot at the end) is refused first, wherever the redirect comes from. A target whose host part parsers could read in more than
// one way (spaces, control bytes, backslashes, percent signs, bytes above 0x7F, which a
// resolver's name mapping may turn into digits, two "@", a bracketed host that is no IPv6
// address) is refused unless the redirect comes from this machine itself.
bool redirectallowed(const std::string &from, const std::string &to);

// Whether a URL's host names this machine: "localhost" or a name under ".localhost" (any case,
// one trailing dot allowed); an IPv4 address in 127.0.0.0/8 or 0.0.0.0/8 written in any form a
// resolver takes (dotted, fewer parts, octal, hexadecimal, one number: "127.1", "0x7f.1",
// "2130706433"); the IPv6 addresses ::1 and :: and IPv4 loopback mapped into IPv6, in brackets.
bool loopbackhost(const std::string &host);

// The host of an absolute URL as the URL writes it (brackets of an IPv6 address kept), without
// user information and port; "" when the URL has no "scheme://" start. *plain is set false when
// the host holds bytes that parsers read differently (see redirectallowed).
std::string urlhost(const std::string &url, bool *plain);

// Whether url's authority is a valid one as far as the rule reads it (see redirectallowed).
bool urlhostwellformed(const std::string &url);

// The address a URL's host names as far as its text tells, without a look-up: a numeric host
// (an IPv4 form that resolvers take, or a bracketed IPv6 address), 127.0.0.1 for the names of
// this machine ("localhost", names under ".localhost", this machine's own host name), else the
// first address that this machine's hosts file lists for the name; family 0 when the text
// tells nothing (a name that only a resolver knows).
netaddress urlhostorigin(const std::string &url);

// Whether a request that began at origin may go on to url as far as the host's text tells
// (the names and numbers as for urlhostorigin, every address that the hosts file lists for the
// name judged): for the hops that a proxy makes, whose addresses this machine never sees.
// A name that only a resolver knows passes.
bool urlhostmaybereached(const netaddress &origin, const std::string &url);
