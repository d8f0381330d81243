/*
 * Makes a session's or study's pictures by building each one whole in memory and then writing it
 * to its path. An empty page text means it could not be built, with the reason already in `error`,
 * and nothing more is written.
 */
#include "gamesim/report/pictures.h"

#include "gamesim/report/page_html.h"
#include "gamesim/report/perfetto_trace.h"
#include "gamesim/report/session_page.h"
#include "gamesim/report/study_page.h"

namespace gamesim::report {

bool PicturesCanBeMade(const std::string& htmlPath, std::string& error) {
    // D3 is read in full just to see that it can be; without a page to write it is not needed.
    return htmlPath.empty() || !ReadD3(error).empty();
}

bool WriteSessionPictures(const std::vector<sim::TraceRecord>& records, const std::string& name, const std::string& htmlPath,
                          const std::string& perfettoPath, std::string& error) {
    if (!htmlPath.empty()) {
        const std::string page = SessionPage(records, name, error);
        if (page.empty() || !WriteTextFile(htmlPath, page, error)) return false;
    }
    if (!perfettoPath.empty() && !WriteTextFile(perfettoPath, PerfettoTrace(records, name).dump() + "\n", error)) return false;
    return true;
}

bool WriteStudyPage(const results::StudySummaryModel& model, const std::string& htmlPath, std::string& error) {
    const std::string page = StudyPage(model, error);
    return !page.empty() && WriteTextFile(htmlPath, page, error);
}

}  // namespace gamesim::report
