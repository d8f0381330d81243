#pragma once
// What gamesim's pages share: one self-contained HTML file (every script and style inline,
// nothing fetched when it is opened from disk) with D3 read from the Debian package as the
// page is written, the page's own style, and a catcher that shows script errors on the page.

#include <string>

#include <nlohmann/json.hpp>

namespace gamesim::report {

// D3 (version 3) as the page embeds it: the file that $GAMESIM_D3 names, or the Debian
// package's. Empty, with `error` set, when it cannot be read.
std::string ReadD3(std::string& error);

// Text for HTML, with &, <, >, " and ' escaped.
std::string Escape(const std::string& text);
// JSON that can stand inside a <script> element.
std::string ScriptJson(const nlohmann::ordered_json& value);

struct PageParts {
    std::string title;
    std::string body;        // HTML
    std::string dataName;    // the script's global that holds `data`
    nlohmann::ordered_json data;
    const char* script = "";  // the page's own script, run once the body is there
};

// The whole page; empty, with `error` set, when D3 cannot be read.
std::string RenderPage(const PageParts& parts, std::string& error);

// Writes `text` to `path`; false, with `error` naming the file, when it cannot.
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace gamesim::report
