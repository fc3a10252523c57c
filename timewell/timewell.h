// The time plug-in's commands: "Check" reads a server's time, "Set" also sets the clock.
#pragma once
#include <cstdint>
#include <string>

#include "saori.h"

struct sntpquery;

// The result lines of a finished exchange: OK with the three values, or NG.
void timewellresult(int ok, const sntpquery &q, saorireply &reply);

// The plug-in's command table for the SAORI frame.
bool timewelldispatch(void *instance, const std::string &command, const std::string &argument,
                      saorireply &reply);
