#include "gamesim/commands/output_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace gamesim {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> Unwritable(const OutputPath& output) {
    const std::string& path = output.path;
    std::error_code ignored;
    const fs::path full = fs::absolute(path, ignored);
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) return path + ": is a directory; " + output.option + " names the file to write";
        // Without blocking: a pipe that nobody reads is refused, not waited on.
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return full.string() + ": cannot be written";
        ::close(fd);
        return std::nullopt;
    }
    if (errno != ENOENT) return full.string() + ": cannot be written";
    if (!fs::is_directory(full.parent_path(), ignored)) return full.parent_path().string() + ": no such directory";
    // Ask the folder rather than create the file and take it away again: a kill between the two
    // would leave an empty file where the output belongs, which a resumed run cannot read.
    if (::faccessat(AT_FDCWD, full.parent_path().c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return full.string() + ": cannot be written";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> UnwritableOutput(const std::vector<OutputPath>& outputs) {
    for (const OutputPath& output : outputs) {
        if (output.path.empty()) continue;
        if (auto error = Unwritable(output)) return error;
    }
    return std::nullopt;
}

}  // namespace gamesim
