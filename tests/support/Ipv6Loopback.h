#pragma once

#include <string>

// Why a server cannot listen on the IPv6 loopback address "::1" here (a system
// without IPv6, or with it switched off), or empty when it can. A test that
// needs it skips with this reason rather than pass without it.
std::string Ipv6LoopbackProblem();
