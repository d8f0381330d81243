/*
 * Builds a report page as one self-contained HTML string, with style, D3, data and script all
 * inline, and writes text to disk. RenderPage reads D3 first and gives up with an empty string if
 * that fails, then joins the parts, passing the title through Escape and the data through
 * ScriptJson. Failures come back through the error string.
 */
#include "gamesim/report/page_html.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gamesim/report/page_assets.h"

namespace gamesim::report {

namespace {

constexpr const char* kDebianD3 = "/usr/share/javascript/d3/d3.min.js";

// Before anything else runs: a script error shows on the page and marks it failed, so a
// reader (or a test reading the DOM) sees it.
constexpr const char* kErrorCatcher = R"(<script>
window.addEventListener("error", function (e) {
  var box = document.getElementById("errors");
  if (box) box.textContent += (e.message || "script error") + " (line " + (e.lineno || "?") + ")\n";
  var marked = document.querySelector("[data-status]");
  if (marked) marked.setAttribute("data-status", "error");
});
</script>
)";

}  // namespace

std::string ReadD3(std::string& error) {
    const char* chosen = std::getenv("GAMESIM_D3");
    const std::string path = chosen && *chosen ? chosen : kDebianD3;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    // An empty file opens without failing the stream, so the text is checked as well.
    if (!in || text.str().empty()) {
        error = "D3 cannot be read from " + path + " (install the Debian package libjs-d3, as ./dev does, or set GAMESIM_D3)";
        return {};
    }
    return text.str();
}

std::string Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the ampersands of the entities added here are not escaped again.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string ScriptJson(const nlohmann::ordered_json& value) {
    // Invalid UTF-8 becomes the replacement character; the default handler would throw.
    const std::string json = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::string out;
    out.reserve(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
        // "</script>" and "<!--" must not appear inside a script element.
        if (json[i] == '<') {
            out += "\\u003c";
        } else {
            out += json[i];
        }
    }
    return out;
}

std::string RenderPage(const PageParts& parts, std::string& error) {
    const std::string d3 = ReadD3(error);
    if (d3.empty()) return {};
    std::string page;
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    page += "<title>" + Escape(parts.title) + "</title>\n<style>\n";
    page += kPageCss;
    page += "</style>\n";
    page += kErrorCatcher;
    page += "</head>\n<body>\n<div id=\"errors\"></div>\n";
    // The body goes in as it stands, so its text must already be escaped by whoever built it.
    page += parts.body;
    page += "\n<div id=\"tooltip\"></div>\n<script>\n";
    page += d3;
    // The data becomes a global variable after D3 and before the page's script, which can then use
    // both as it runs. The name must be a valid JavaScript identifier.
    page += "\n</script>\n<script>\nvar " + parts.dataName + " = " + ScriptJson(parts.data) + ";\n</script>\n<script>\n";
    page += parts.script;
    page += "</script>\n</body>\n</html>\n";
    return page;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << text;
    // Pushes buffered text out now, so that a failed write shows in the check below and not
    // unnoticed in the destructor.
    out.flush();
    if (!out) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace gamesim::report
