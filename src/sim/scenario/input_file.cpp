/*
 * Turns a path into either the whole text of a regular file or one line saying why it cannot be
 * used. Both entry points first look at the path with stat, so something that is not a regular
 * file is named without being opened. The reader then opens the file and repeats the type check on
 * the descriptor, because the path may lead elsewhere by then.
 */
#include "sim/scenario/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace sim {

namespace {

// The phrases carry their own article, because NotRegular puts them straight after "is ".
const char* Kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string NotRegular(const std::string& path, mode_t mode, const std::string& what) {
    return path + ": is " + std::string(Kind(mode)) + ", not a " + what + " (only regular files are read)";
}

// The limit is spelled out in the message, so a change to kInputFileLimit needs a change here too.
std::string TooLarge(const std::string& path, const std::string& what) {
    return path + ": is larger than 16 MiB, too large for a " + what;
}

// Looks at `path` without opening it: the error, or nothing for a regular file (its size then
// in `status`).
std::optional<std::string> LookAt(const std::string& path, const std::string& what, struct stat& status) {
    if (::stat(path.c_str(), &status) != 0) {
        // ENOTDIR means that a parent in the path is not a directory, so the file is just as
        // missing as with ENOENT.
        if (errno != ENOENT && errno != ENOTDIR) return path + ": cannot be read";
        std::error_code ignored;
        // The full path shows which working directory a relative path was resolved against; the
        // error_code overload keeps a failure there from throwing.
        return std::filesystem::absolute(path, ignored).string() + ": no such file";
    }
    if (!S_ISREG(status.st_mode)) return NotRegular(path, status.st_mode, what);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckInputFile(const std::string& path, const std::string& what) {
    struct stat status {};
    return LookAt(path, what, status);
}

InputFile ReadInputFile(const std::string& path, const std::string& what) {
    const auto cannotRead = [&] { return InputFile{std::nullopt, path + ": cannot be read"}; };
    struct stat status {};
    if (auto error = LookAt(path, what, status)) return {std::nullopt, std::move(*error)};
    if (static_cast<unsigned long long>(status.st_size) > kInputFileLimit) return {std::nullopt, TooLarge(path, what)};

    // Without blocking, in case the file was swapped for a pipe since it was looked at.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return cannotRead();
    InputFile result;
    // Asks the descriptor, not the path, so the answer is about the file that will be read.
    if (::fstat(fd, &status) != 0) {
        result = cannotRead();
    } else if (!S_ISREG(status.st_mode)) {
        result = {std::nullopt, NotRegular(path, status.st_mode, what)};
    } else {
        // Read until the end, or one byte past the limit: a file that grew is refused too.
        std::string text;
        text.reserve(static_cast<size_t>(status.st_size));
        char buffer[65536];
        bool failed = false;
        while (text.size() <= kInputFileLimit) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // A signal cut the read short before it gave data; this is not a failure, so it is
            // tried again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        if (failed) {
            result = cannotRead();
        } else if (text.size() > kInputFileLimit) {
            result = {std::nullopt, TooLarge(path, what)};
        } else {
            result.text = std::move(text);
        }
    }
    ::close(fd);
    return result;
}

}  // namespace sim
