/*
 * Finds out whether a path can be written by opening it to append, which creates a missing file
 * but keeps an existing one's bytes.
 */
#include "gamesim/commands/output_file.h"

#include <filesystem>
#include <fstream>

namespace gamesim {

bool CanBeWritten(const std::string& path, std::string& error) {
    if (path.empty()) return true;
    std::error_code ignored;
    // Must be asked before the open, which creates the file; afterwards a leftover probe could not
    // be told from a file to keep.
    const bool existed = std::filesystem::exists(path, ignored);
    if (std::ofstream(path, std::ios::binary | std::ios::app)) {
        if (!existed) std::filesystem::remove(path, ignored);
        return true;
    }
    const std::filesystem::path full = std::filesystem::absolute(path, ignored);
    error = std::filesystem::is_directory(full.parent_path(), ignored) ? full.string() + ": cannot be written"
                                                                      : full.parent_path().string() + ": no such directory";
    return false;
}

}  // namespace gamesim
