// Standard input, output and error of a program started with any of them closed (by a service
// manager, cron, a script's ">&-"): the lowest free descriptor numbers would go to the next
// files the program opens, and its console text would be written into them.
#pragma once

namespace ardentis {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null (input read-only, the others
// write-only), or, where /dev/null cannot be opened, on the root directory, which takes no
// writes. Called before anything else opens a file.
void OpenClosedStandardDescriptors();

}  // namespace ardentis
