#include "platform/engine/kept_results.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Asks in turn for each input of a table and says, for each, whether the answer was worked out
// again: the last two inputs' answers are kept, the one kept longest goes first, and a zero's
// sign counts.
TEST(KeptResultsTest, KeepsTheLastAnswersForInputsTheSameToTheLastBit) {
    struct Ask {
        float input;
        bool worksItOut;
    };
    const Ask asks[] = {
        {1.0f, true},  {1.0f, false}, {2.0f, true}, {1.0f, false}, {2.0f, false},
        {3.0f, true},  // takes the place of 1, the oldest
        {2.0f, false}, {1.0f, true},  {0.0f, true}, {-0.0f, true}, {0.0f, false},
    };
    KeptResults<float, float, 2> kept;
    int computed = 0;
    for (const Ask& ask : asks) {
        const int before = computed;
        const float answer = kept.Get(ask.input, [&computed](float x) {
            ++computed;
            return x * 10.0f;
        });
        EXPECT_EQ(answer, ask.input * 10.0f) << "input " << ask.input;
        EXPECT_EQ(computed != before, ask.worksItOut) << "input " << ask.input << " after " << before << " computations";
    }
}

}  // namespace
}  // namespace engine
