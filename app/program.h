// The program: start-up report, hardware model, terminal set-up, the refresh timer and the
// key loop until 'q' (or an ending signal), then shutdown. Returns the exit status.
#pragma once

#include <string>
#include <vector>

// args: the command-line arguments after the program name (none for the monitor).
int RunArdentis(const std::vector<std::string>& args = {});

// Updates every package of the system once (the refresh's model pass).
void UpdateAllPackages();
