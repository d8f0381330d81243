#pragma once
// The pages' own style and scripts (tools/gamesim/report/assets/), built into the program.

namespace gamesim::report {

extern const char* const kPageCss;
extern const char* const kSessionPageJs;
extern const char* const kStudyPageJs;

}  // namespace gamesim::report
