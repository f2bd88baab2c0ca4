#pragma once

#include <string>
#include <vector>

// Starts a program that outlives the caller and is never its child, so no zombie
// is left when it ends: the program runs in its own session with the caller's
// environment. False when the program cannot be started.
bool SpawnDetached(const std::string& program, const std::vector<std::string>& arguments);
