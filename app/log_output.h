// Where a log goes: standard output, a file it appends to, or a file it replaces whole with
// every record (written beside it under a temporary name, then renamed over it, so a reader
// such as the node exporter's textfile collector never sees half of one).
#pragma once

#include <memory>
#include <string>

class LogOutput {
public:
    virtual ~LogOutput() = default;

    // path "-" is standard output; replace rewrites the file per record instead of appending.
    // Null with the one-line reason in error when the output cannot be opened.
    static std::unique_ptr<LogOutput> Open(const std::string& path, bool replace, std::string& error);

    // Whether nothing was in the output when it was opened (a header belongs at its start).
    virtual bool StartsEmpty() const = 0;
    // Writes text whole (replacing the file's content when replacing); empty on success,
    // otherwise the one-line reason ("ardentis: PATH: No space left on device").
    virtual std::string Write(const std::string& text) = 0;
};
