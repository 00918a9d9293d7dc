// A file written whole or not at all: the text goes into a new file of its own in the same
// directory, which takes the file's name only when it is complete and on disk. A previous file
// of the name stays as it was until then, and for good when anything fails.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace ardentis {

// Writes through write (which returns 0, or an error number) and puts the result in place of
// path. A symbolic link or anything else that is not a regular file at path is never written
// through: nothing is written then. Returns 0 when written, otherwise an error number, with the
// one-line reason (naming path, with the system's error text) in *reason.
int ReplaceFile(const std::string& path, const std::function<int(FILE*)>& write, std::string* reason);

}  // namespace ardentis
