// The time plug-in's commands: "Check" reads a server's time, "Set" also sets the clock.
#pragma once
#include <cstdint>
#include <string>

#include "saori.h"

#include "ntsload.h"

struct sntpquery;

// What the plug-in keeps from load to unload: the authenticated-time state (keys and cookies
// per key-exchange server, the TLS context with its roots), made by the first "nts://" text.
struct timewellstate {
  ntsstate *nts = nullptr;
  timewellstate() = default;
  timewellstate(const timewellstate &) = delete;
  timewellstate &operator=(const timewellstate &) = delete;
  ~timewellstate() { ntsstatefree(nts); }
};

// The result lines of a finished exchange: OK with the three values, or NG.
void timewellresult(int ok, const sntpquery &q, saorireply &reply);

// The plug-in's command table for the SAORI frame; its instance is a timewellstate.
bool timewelldispatch(void *instance, const std::string &command, const std::string &argument,
                      saorireply &reply);
