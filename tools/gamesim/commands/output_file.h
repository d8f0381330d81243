#pragma once
// An output file a command writes once its work is done, tried before the work starts so that
// a path that cannot be written stops the command before anything is played.

#include <string>

namespace gamesim {

// True for an empty path (nothing to write). The file is not emptied: a command that stops
// before it writes leaves an earlier file as it was.
bool CanBeWritten(const std::string& path, std::string& error);

}  // namespace gamesim
