#pragma once

#include "support_jsonprocess.h"

// The keys a driver running with --sim-devices posts while an express key is
// pressed every half second and the front application changes.

// The next key-down the driver posted from line `from` on, with Command held:
// its line, and its key code in *key; -1 at the deadline.
int nextKeyDown(JsonProcess &driver, int from, int *key);

// From line `from` on, the presses switch to posting `key` (those the driver
// read before it learnt of the change still post the other one) and stay
// with it for the next two: the line of the last of them, or -1.
int switchesTo(JsonProcess &driver, int from, int key);
