#pragma once

// A port of 127.0.0.1 where nothing listens now: the system hands it out and
// it is let go at once, for a server to bind, or for a connect to be refused.
int FreeLoopbackPort();
