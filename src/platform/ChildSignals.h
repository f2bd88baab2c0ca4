#pragma once

#include <spawn.h>

// A program started from here begins with no signal blocked and with the stop
// signals and SIGPIPE at their default action, whatever this program blocks
// (the main thread blocks the stop signals to take them in order) or ignores
// (SIGPIPE, for sockets): a child that inherited them would outlive a
// "kill -TERM" and ignore a broken pipe.

// Between fork and exec: uses only async-signal-safe calls.
void ResetSignalsInChild();

// The same for posix_spawn; attributes must have been initialised.
void SetChildSignals(posix_spawnattr_t& attributes);
