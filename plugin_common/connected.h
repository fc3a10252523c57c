// Whether the machine has a network connection at all: asked before every network request
// so that a machine without one gets a quick, distinct answer instead of a time-out.
#pragma once

int isconnected();   // nonzero: connected
