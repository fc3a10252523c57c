// "May we connect there?": the one rule, asked by the downloads before each connection (the
// first and every redirect's) and by authenticated time before it follows a key-exchange
// server's Server and Port records. It judges the address a connection goes to, not the text
// that named it: a request that began at a public address never goes on to this machine, to a
// private network or to a link-local one, which is the rule browsers apply to public pages.
#pragma once
#include <string>
#include <vector>

#include "netaddress.h"

enum class netplace {
  thismachine,   // loopback, unspecified, or an address of one of this machine's interfaces
  privatenet,    // private, shared, link-local and unique-local ranges (see the table in netplace.cpp)
  publicnet,     // anything else
};

// Where the address lies. IPv4 mapped into IPv6 (and the other embeddings the table lists)
// counts as the IPv4 address it carries.
netplace netplaceof(const netaddress &a);

// Whether a request that began at origin may connect to target: from a public address only to
// a public one; from this machine or a private network anywhere. An origin that is no address
// (family 0: where it could not be known) counts as public; a target that is none is refused.
bool netmayconnect(const netaddress &origin, const netaddress &target);

// What the rule needs besides the table, for judging a host by its text where a proxy resolves
// it. Numeric hosts in the forms resolvers take: IPv4 as inet_aton reads it (dotted, fewer
// parts, octal, hexadecimal, one number) or IPv6 without brackets (a "%zone" dropped). False
// for anything else. out may be null, to ask only.
bool netaddressfromtext(const std::string &text, netaddress *out);

// Whether name (any case, one trailing dot allowed) is this machine's own host name.
bool netownname(const std::string &name);

// The addresses that this machine's hosts file gives name (any case, one trailing dot allowed);
// none when the file does not name it or cannot be read.
std::vector<netaddress> nethostsfile(const std::string &name);

// Platform parts (netplace_posix.cpp, netplace_win32.cpp).
// Whether a is an address of one of this machine's interfaces, up or down.
bool netinterfaceaddress(const netaddress &a);
// This machine's host name; "" when there is none.
std::string nethostname();
// The path of the system's hosts file.
std::string nethostspath();
