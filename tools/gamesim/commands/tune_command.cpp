/*
 * Hands the process over to a Python script, adding the path of this program so that the script
 * can call it back. Both commands differ only in their name and script; a successful start never
 * returns here.
 */
#include "gamesim/commands/tune_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace gamesim {

namespace {

// Debian's Optuna is installed for the system's Python, whatever python3 comes first on PATH.
constexpr const char* kSystemPython = "/usr/bin/python3";

std::string ThisProgram() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("gamesim") : self.string();
}

}  // namespace

int RunPythonTool(const char* command, const std::string& script, const std::vector<std::string>& args, std::FILE* err) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(script, ec)) {
        std::fprintf(err, "gamesim: %s: the script %s is not there (gamesim %s runs from the checkout it was built in)\n", command,
                     script.c_str(), command);
        return 2;
    }
    std::vector<std::string> words = {kSystemPython, script};
    words.insert(words.end(), args.begin(), args.end());
    words.push_back("--gamesim");
    words.push_back(ThisProgram());
    std::vector<char*> argv;
    // The pointers reach into `words`, so it must not grow or change from here on; a reallocation
    // would leave them dangling.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // Replacing the process throws away stdio's buffers, so text not yet written would be lost.
    std::fflush(nullptr);
    // Reached again only on failure, hence no test of the return value.
    execv(kSystemPython, argv.data());
    std::fprintf(err, "gamesim: %s: cannot start %s: %s\n", command, kSystemPython, std::strerror(errno));
    return 2;
}

int RunTune(const std::vector<std::string>& args, std::FILE* err) { return RunPythonTool("tune", GAMESIM_TUNE_SCRIPT, args, err); }

int RunCalibrate(const std::vector<std::string>& args, std::FILE* err) {
    return RunPythonTool("calibrate", GAMESIM_CALIBRATE_SCRIPT, args, err);
}

}  // namespace gamesim
