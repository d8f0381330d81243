#pragma once
// Headless Chromium for the page tests and the render benchmark: found on PATH (or named by $GAMESIM_CHROMIUM), run on
// a page opened from disk with the network off (a network namespace of its own when that can
// be had, and in any case every host name unresolvable and every request sent to a dead
// proxy), with a fresh profile; --no-sandbox only when running as root.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace gamesim::report {

inline std::string FindChromium() {
    if (const char* chosen = std::getenv("GAMESIM_CHROMIUM"); chosen && *chosen) return chosen;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        for (const char* name : {"chromium", "chromium-browser"}) {
            const auto candidate = std::filesystem::path(dir) / name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        }
    }
    return {};
}

struct BrowserRun {
    int status = -1;
    std::string out;  // the DOM for --dump-dom
    std::string log;  // standard error: console messages among them
};

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A window as wide as a desktop's, or as a phone's (412 CSS pixels), and as tall as a
// screenshot should reach.
struct Window {
    int width = 1400, height = 1800;
    bool scrollbars = false;  // shown, and taking their width from the page, as on a desktop
};

// Runs Chromium on `page` with `mode` ("--dump-dom" or "--screenshot=PATH") in a window of `window`'s size.
inline BrowserRun RunChromium(const std::string& chromium, const std::filesystem::path& page, const std::string& mode,
                              const std::filesystem::path& work, Window window = {}) {
    static const bool ownNetwork = ::geteuid() == 0 && std::system("unshare -n true >/dev/null 2>&1") == 0;
    const auto profile = work / ("profile-" + std::to_string(std::rand()));
    std::filesystem::create_directories(profile);
    std::string command = ownNetwork ? "unshare -n " : "";
    command += "'" + chromium + "' --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking "
               "--disable-component-update --disable-sync --disable-extensions --disable-default-apps "
               "--host-resolver-rules='MAP * ~NOTFOUND' --proxy-server=127.0.0.1:9 --enable-logging=stderr --v=0 "
               "--window-size=" + std::to_string(window.width) + "," + std::to_string(window.height) + std::string(window.scrollbars ? "" : " --hide-scrollbars") + " --virtual-time-budget=5000 "
               "--user-data-dir='" + profile.string() + "' ";
    if (::geteuid() == 0) command += "--no-sandbox ";
    command += mode + " 'file://" + std::filesystem::absolute(page).string() + "'";
    const auto out = work / "chromium.out", log = work / "chromium.log";
    command += " >'" + out.string() + "' 2>'" + log.string() + "'";
    BrowserRun run;
    run.status = std::system(command.c_str());
    run.out = ReadAll(out);
    run.log = ReadAll(log);
    std::filesystem::remove_all(profile);
    return run;
}

}  // namespace gamesim::report
