// The program: start-up report, hardware model, terminal set-up, the refresh timer and the
// key loop until 'q', then shutdown. Returns the exit status.
#pragma once

int RunArdentis();

// Updates every package of the system once (the refresh's model pass).
void UpdateAllPackages();
