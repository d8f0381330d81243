/*
 * Drives one FullScreenShows directly, with no manager around it, through a begin, a one-time
 * notice and an end for three ad formats. It checks the returned booleans, true for a notice that
 * took effect and false for an ignored one, and the exact warnings the ignored ones leave behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/mediation/full_screen_shows.h"
#include "support/engine_fixture.h"

using sdk::FullScreenFormat;

class FullScreenShowsTest : public EngineTest {
protected:
    FullScreenShows shows;
};

// A notice that changes nothing is named in the words of the manager's other lines.
TEST_F(FullScreenShowsTest, ANoticeThatChangesNothingIsLoggedOnceInTheManagersOwnWords) {
    struct Case {
        FullScreenFormat format;
        const char* words;
    };
    const Case cases[] = {
        {FullScreenFormat::Interstitial, "Max Interstitial Ads"},
        {FullScreenFormat::Rewarded, "Max Rewarded Ads"},
        {FullScreenFormat::AppOpen, "Max App Open Ads"},
    };
    for (const Case& c : cases) {
        // The warnings are compared as a complete list, so those of the previous format must go
        // first.
        logs->Clear();
        EXPECT_FALSE(shows.End(c.format, "unit", "OnAdHidden")) << "nothing shown yet";
        shows.Begin(c.format, "unit");
        EXPECT_TRUE(shows.Once(c.format, "unit", &FullScreenShows::Show::paid, "OnAdRevenuePaid"));
        EXPECT_FALSE(shows.Once(c.format, "unit", &FullScreenShows::Show::paid, "OnAdRevenuePaid"));
        // A unit that never began is refused for another reason than a repeat, and the log has to
        // tell the two apart.
        EXPECT_FALSE(shows.Once(c.format, "other unit", &FullScreenShows::Show::paid, "OnAdRevenuePaid"));
        EXPECT_TRUE(shows.End(c.format, "unit", "OnAdHidden"));
        EXPECT_FALSE(shows.End(c.format, "unit", "OnAdHidden"));
        // Four of the six notices return false and give four warnings in call order; the two
        // accepted ones log nothing.
        const std::string w = c.words;
        EXPECT_EQ(logs->Texts(engine::LogLevel::Warning),
                  (std::vector<std::string>{w + " notice OnAdHidden ignored: no such ad is on screen",
                                            w + " notice OnAdRevenuePaid ignored: it repeats an earlier one",
                                            w + " notice OnAdRevenuePaid ignored: no such ad was shown",
                                            w + " notice OnAdHidden ignored: no such ad is on screen"}));
    }
}
