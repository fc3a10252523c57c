// "May we connect there?": the one rule, asked by the downloads before each connection (the
// first and every redirect's) and by authenticated time before it follows a key-exchange
// server's Server and Port records. It judges the address a connection goes to, not the text
// that named it: a request that began at a public address never goes on to this machine, to a
// private network or to a link-local one, which is the rule browsers apply to public pages.
#pragma once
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
// a public one; from this machine or a private network anywhere.
bool netmayconnect(const netaddress &origin, const netaddress &target);
