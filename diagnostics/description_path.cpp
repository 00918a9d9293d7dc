#include "diagnostics/description_path.h"

#include <climits>

#include <unistd.h>

namespace ardentis {

std::string DescriptionFilePath() {
    char target[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", target, sizeof(target));
    // readlink does not terminate the text, and a link that fills the buffer may have been cut.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(target)) return {};
    std::string path(target, static_cast<size_t>(length));
    size_t slash = path.rfind('/');
    path.erase(slash == std::string::npos ? 0 : slash + 1);
    return path + kDescriptionFileName;
}

}  // namespace ardentis
