// The order of a package's cores when processors are offline. Cores are listed by their first
// thread's processor number, which is their physical order while every first thread is online;
// a core whose first thread is offline would move behind the others with its sibling's higher
// number, so then the cores are put back into physical order (package, die, complex, core).
#pragma once

#include "model/block.h"
#include "model/thread.h"

#include <memory>
#include <vector>

void SortCoresByLocation(std::vector<std::shared_ptr<Block<Thread>>>& cores);
