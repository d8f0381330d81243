/*
 * Covers the two halves of an id chain: cutting a text into ids at line feeds, and handing those
 * ids out from the last to the first. Next() moves the cursor down and rests on entry 0, the
 * default; Reset() returns it to the last entry. GetId() reads at the cursor and answers the empty
 * string when that lies outside the array.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/core/admob_id_chain.h"

namespace {

using Ids = std::vector<std::string>;

// The label becomes part of the test's name, so it has to be unique and free of spaces and dashes.
struct SplitCase {
    const char* label;
    std::string text;
    Ids ids;
};

class IdChainTextSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(IdChainTextSplit, CutsAtEveryLineFeedAndKeepsEveryPiece) {
    EXPECT_EQ(AdmobIdChain::SplitIdChainText(GetParam().text), GetParam().ids);
}

// A text with n line feeds gives n + 1 pieces, empty ones included: "unitA\n\nunitB" has two and
// gives three.
INSTANTIATE_TEST_SUITE_P(
    Texts, IdChainTextSplit,
    ::testing::Values(SplitCase{"NoLineFeed", "unitA", {"unitA"}},
                      SplitCase{"Empty", "", {""}},
                      SplitCase{"ThreeLines", "unitA\nunitB\nunitC", {"unitA", "unitB", "unitC"}},
                      SplitCase{"TrailingLineFeed", "unitA\nunitB\n", {"unitA", "unitB", ""}},
                      SplitCase{"OnlyLineFeed", "\n", {"", ""}},
                      SplitCase{"EmptyLineInside", "unitA\n\nunitB", {"unitA", "", "unitB"}},
                      SplitCase{"CrLfLeavesCarriageReturns", "unitA\r\nunitB\r\nunitC", {"unitA\r", "unitB\r", "unitC"}},
                      SplitCase{"NothingTrimmedAndNoOtherSeparator", " unitA |unitB\t", {" unitA |unitB\t"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(AdmobIdChain, OneIdChainStaysOnItsDefaultEntry) {
    AdmobIdChain chain("unitA");
    EXPECT_EQ(chain.ids, Ids{"unitA"});
    EXPECT_EQ(chain.currentIndex, 0);
    // The delay a chain gets when the constructor is not given one.
    EXPECT_FLOAT_EQ(chain.reloadDelayed, 1.0f);
    EXPECT_TRUE(chain.IsDefault());

    chain.Next();
    EXPECT_EQ(chain.currentIndex, 0);
    // With one id the last entry is also the default, so going back to the top changes nothing.
    chain.Reset();
    EXPECT_EQ(chain.currentIndex, 0);
    EXPECT_EQ(chain.GetId(), "unitA");
}

TEST(AdmobIdChain, OneLineTextGivesAOneIdChain) {
    AdmobIdChain chain(AdmobIdChain::SplitIdChainText("unitA"));
    EXPECT_EQ(chain.currentIndex, 0);
    EXPECT_TRUE(chain.IsDefault());
}

TEST(AdmobIdChain, WalksFromTheLastLineDownToTheDefaultAndResets) {
    AdmobIdChain chain(AdmobIdChain::SplitIdChainText("unitA\nunitB\nunitC"));
    EXPECT_FLOAT_EQ(chain.reloadDelayed, 1.0f);

    std::vector<std::string> requested;
    std::vector<bool> atDefault;
    // Four rounds for three ids: the cursor goes 2, 1, 0, 0, and the fourth shows Next() staying
    // on the default.
    for (int i = 0; i < 4; ++i) {
        requested.push_back(chain.GetId());
        atDefault.push_back(chain.IsDefault());
        chain.Next();
    }
    EXPECT_EQ(requested, (Ids{"unitC", "unitB", "unitA", "unitA"}));
    EXPECT_EQ(atDefault, (std::vector<bool>{false, false, true, true}));

    chain.Reset();
    EXPECT_EQ(chain.currentIndex, 2);
    EXPECT_EQ(chain.GetId(), "unitC");
}

TEST(AdmobIdChain, TrailingLineFeedMakesTheEmptyIdTheFirstRequested) {
    // The text ends in a line feed, so the third piece is empty, and being last it is asked for
    // first.
    AdmobIdChain chain(AdmobIdChain::SplitIdChainText("unitA\nunitB\n"));
    EXPECT_EQ(chain.currentIndex, 2);
    EXPECT_EQ(chain.GetId(), "");
    chain.Next();
    EXPECT_EQ(chain.GetId(), "unitB");
}

TEST(AdmobIdChain, EmptyArrayOrStrayCursorAnswersTheEmptyIdInsteadOfReadingOutOfRange) {
    AdmobIdChain empty(std::vector<std::string>{});
    // The cursor is 0 even though there is no entry 0, so an index check has to look at the
    // array's size too.
    EXPECT_EQ(empty.currentIndex, 0);
    EXPECT_EQ(empty.GetId(), "");
    empty.Next();
    empty.Reset();
    EXPECT_EQ(empty.currentIndex, 0);
    EXPECT_EQ(empty.GetId(), "");

    AdmobIdChain chain(std::vector<std::string>{"unitA", "unitB"});
    // The field is public and can be set to anything; with two ids only 0 and 1 are valid, and the
    // test tries a value on each side.
    chain.currentIndex = 5;
    EXPECT_EQ(chain.GetId(), "");
    chain.currentIndex = -3;
    EXPECT_EQ(chain.GetId(), "");
}

}  // namespace
