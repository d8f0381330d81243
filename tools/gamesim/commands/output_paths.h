#pragma once
// The files a command was asked to write, tried before it does any work, so that a path that
// cannot be written stops it before a session is played, a store is saved or a results file is
// changed.

#include <optional>
#include <string>
#include <vector>

namespace gamesim {

struct OutputPath {
    std::string option;  // as typed: "--html", "OUT"
    std::string path;    // empty: not asked for
};

// The first of `outputs` that cannot be written, said in one line naming it; none when every
// one can. An existing file is opened to append and left as it is (a command that stops later
// leaves it as it was); for a missing one its folder is asked whether it takes a new file.
std::optional<std::string> UnwritableOutput(const std::vector<OutputPath>& outputs);

}  // namespace gamesim
