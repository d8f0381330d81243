/*
 * Feeds config texts to the ad config parser and checks the stored entries, the returned result
 * and the logged warnings. A text is cut into records of format code, load and id, and the first
 * three records are skipped. The parser fills groups it finds in shared slots, so a test puts
 * groups there first and reads them back through its own pointers. Records are handled from the
 * end of the text to its start, which decides the entry order, the fault that is returned and the
 * entry that a load of -1 renames.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ads/core/ads_config_data_parser.h"
#include "support/engine_fixture.h"

namespace {

// The three records every text starts with; the parser never reads them.
const std::string kHead = "BN,0,|IS,0,|XX,0,|";

// The two fields of a stored instance that the text decides, with equality, so that a whole group
// can be compared with a literal list.
struct Entry {
    std::string id;
    int32_t load;
    bool operator==(const Entry&) const = default;
};
using Entries = std::vector<Entry>;

// GoogleTest finds this by argument-dependent lookup and uses it to print an entry in a failure
// message.
void PrintTo(const Entry& e, std::ostream* os) { *os << "{\"" << e.id << "\", " << e.load << "}"; }

// An absent group and an empty one both give an empty list, so a test that must tell them apart
// checks the slot pointer itself.
Entries EntriesOf(const std::shared_ptr<AdsInstanceGroup>& group) {
    Entries entries;
    if (!group) return entries;
    for (const AdsInstance& instance : group->adInstances) entries.push_back({instance.id, instance.load});
    return entries;
}

// A fresh run; CreateGroups puts empty BN and IS groups into their slots.
class AdsConfigDataParserTest : public EngineTest {
protected:
    // The slots share ownership with the fixture, so what the parser appends is visible through bn
    // and is. The AO and RW slots stay absent.
    void CreateGroups() {
        auto& slots = AdsConfigDataParser::GetSlots();
        slots.groupBN = bn;
        slots.groupIS = is;
    }

    std::shared_ptr<AdsInstanceGroup> bn = std::make_shared<AdsInstanceGroup>();
    std::shared_ptr<AdsInstanceGroup> is = std::make_shared<AdsInstanceGroup>();
};

TEST_F(AdsConfigDataParserTest, SlotsAreAbsentAtTheStartOfEveryRun) {
    // Fetches the slots anew on each call, so the second check looks at the state after the
    // restart and not at a reference taken before it.
    const auto expectAllAbsent = [] {
        const auto& slots = AdsConfigDataParser::GetSlots();
        EXPECT_EQ(slots.groupBN, nullptr);
        EXPECT_EQ(slots.groupAO, nullptr);
        EXPECT_EQ(slots.groupIS, nullptr);
        EXPECT_EQ(slots.groupRW, nullptr);
    };
    expectAllAbsent();
    CreateGroups();
    RestartApp();
    expectAllAbsent();
}

TEST_F(AdsConfigDataParserTest, WorkedExampleFillsGroupsInReverseTextOrder) {
    CreateGroups();
    // Read backwards: XX has no slot, unitC goes to IS, unitB with load 2 becomes BN entry 0, the
    // -1 record renames that entry to unitZ and keeps its load, and unitA is appended as entry 1.
    const DataParseResult result = AdsConfigDataParser::Parse(
        kHead + "BN,3,unitA|BN,-1,unitZ|BN,2,unitB|IS,1,unitC|XX,5,unitD");

    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(EntriesOf(bn), (Entries{{"unitZ", 2}, {"unitA", 3}}));
    // The index rests on the entry appended last, which is the format's first ordinary record in
    // the text, so unitA is offered before unitZ.
    EXPECT_EQ(bn->currentIndex, 1);
    EXPECT_EQ(bn->GetCurrentId(), "unitA");
    EXPECT_EQ(EntriesOf(is), (Entries{{"unitC", 1}}));
    EXPECT_EQ(is->currentIndex, 0);
    EXPECT_EQ(bn->adInstances[0].name, "");
    EXPECT_TRUE(logs->Texts(engine::LogLevel::Warning).empty());
}

TEST_F(AdsConfigDataParserTest, EachCodeReachesItsOwnSlotAndCodesAreCaseSensitive) {
    auto& slots = AdsConfigDataParser::GetSlots();
    slots.groupBN = std::make_shared<AdsInstanceGroup>();
    slots.groupAO = std::make_shared<AdsInstanceGroup>();
    slots.groupIS = std::make_shared<AdsInstanceGroup>();
    slots.groupRW = std::make_shared<AdsInstanceGroup>();

    // The last three records differ from a known code by case or by a trailing space, so they
    // reach no group.
    AdsConfigDataParser::Parse(kHead + "BN,1,b|AO,2,a|IS,3,i|RW,4,r|bn,5,x|Rw,6,x|BN ,7,x");

    EXPECT_EQ(EntriesOf(slots.groupBN), (Entries{{"b", 1}}));
    EXPECT_EQ(EntriesOf(slots.groupAO), (Entries{{"a", 2}}));
    EXPECT_EQ(EntriesOf(slots.groupIS), (Entries{{"i", 3}}));
    EXPECT_EQ(EntriesOf(slots.groupRW), (Entries{{"r", 4}}));
}

// Texts given after kHead; BN and IS groups exist.
struct RecordCase {
    const char* label;
    std::string records;
    bool success;
    std::string message;
    Entries bn;
    Entries is;
};

// Shows a failing case by its label instead of GoogleTest's default dump of the object.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.label; }

class AdsConfigDataParserRecords : public AdsConfigDataParserTest,
                                   public ::testing::WithParamInterface<RecordCase> {};

// The entries are compared in the failing cases too, because a fault is reported without stopping
// the parse or keeping the record out of its group.
TEST_P(AdsConfigDataParserRecords, ReportsFaultsAndStoresWhatTheRecordSays) {
    CreateGroups();
    const RecordCase& c = GetParam();
    const DataParseResult result = AdsConfigDataParser::Parse(kHead + c.records);
    EXPECT_EQ(result.success, c.success);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(EntriesOf(bn), c.bn);
    EXPECT_EQ(EntriesOf(is), c.is);
}

// Two orders explain the messages. Records are read backwards and a later fault overwrites the
// earlier one, so the fault nearest the start of the text is returned. Within a record the id is
// checked before the load, so "BN,0," ends as "Zero load". For a load of -1 the target is entry 0,
// the format's last record in the text: in "BN,-1,unitZ|BN,2,unitB|BN,4,unitC" that is unitC,
// which becomes unitZ with load 4. Loads must fit int32, so 2147483648, one above the maximum,
// counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdsConfigDataParserRecords,
    ::testing::Values(
        RecordCase{"ZeroLoadIsAFaultButStillStored", "BN,0,unitA", false, "Zero load", {{"unitA", 0}}, {}},
        RecordCase{"NonNumberLoadCountsAsZero", "BN,abc,unitA", false, "Zero load", {{"unitA", 0}}, {}},
        RecordCase{"EmptyLoadCountsAsZero", "BN,,unitA", false, "Zero load", {{"unitA", 0}}, {}},
        RecordCase{"FractionCountsAsZero", "BN,1.5,unitA", false, "Zero load", {{"unitA", 0}}, {}},
        RecordCase{"OutOfInt32CountsAsZero", "BN,2147483648,unitA", false, "Zero load", {{"unitA", 0}}, {}},
        RecordCase{"SignAndSurroundingWhiteSpaceAccepted", "BN, +7\t,unitA|IS,-2147483648,unitB", true, "",
                   {{"unitA", 7}}, {{"unitB", std::numeric_limits<int32_t>::min()}}},
        RecordCase{"InnerWhiteSpaceIsNotANumber", "BN,1 2,unitA", false, "Zero load", {{"unitA", 0}}, {}},
        RecordCase{"NegativeLoadOtherThanMinusOneIsALoad", "BN,-3,unitA", true, "", {{"unitA", -3}}, {}},
        RecordCase{"EmptyIdIsAFaultButStillStored", "BN,2,", false, "Unknown ad unit id", {{"", 2}}, {}},
        RecordCase{"EmptyIdAndZeroLoadLeavesZeroLoad", "BN,0,", false, "Zero load", {{"", 0}}, {}},
        RecordCase{"UnknownFormatStillChecked", "XX,0,unitD", false, "Zero load", {}, {}},
        RecordCase{"FieldsAfterTheThirdIgnored", "BN,2,unitA,extra,more", true, "", {{"unitA", 2}}, {}},
        RecordCase{"FieldsNotTrimmed", "BN,2, unit A ", true, "", {{" unit A ", 2}}, {}},
        RecordCase{"FewerThanThreeFieldsIgnored", "BN,0|BN|IS,abc||", true, "", {}, {}},
        RecordCase{"FaultNearestTheStartWins", "BN,2,|IS,0,unitC", false, "Unknown ad unit id",
                   {{"", 2}}, {{"unitC", 0}}},
        RecordCase{"FaultNearestTheStartWinsOtherWay", "IS,0,unitC|BN,2,", false, "Zero load",
                   {{"", 2}}, {{"unitC", 0}}},
        RecordCase{"MinusOneRenamesTheLastRecordOfItsFormat", "BN,-1,unitZ|BN,2,unitB|BN,4,unitC", true, "",
                   {{"unitZ", 4}, {"unitB", 2}}, {}},
        RecordCase{"MinusOneWithEmptyIdEmptiesTheDefault", "BN,-1,|BN,2,unitB", false, "Unknown ad unit id",
                   {{"", 2}}, {}},
        RecordCase{"MinusOneWithoutDefaultEntryIgnored", "BN,-1,unitZ", true, "", {}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(AdsConfigDataParserTest, MinusOneWithoutDefaultEntryIsLoggedNotStored) {
    CreateGroups();
    // Reading backwards meets the -1 record while BN is still empty; unitB is stored only
    // afterwards, so there is nothing to rename.
    AdsConfigDataParser::Parse(kHead + "BN,2,unitB|BN,-1,unitZ");
    EXPECT_EQ(EntriesOf(bn), (Entries{{"unitB", 2}}));
    ASSERT_EQ(logs->Texts(engine::LogLevel::Warning).size(), 1u);
    // Positions count from 1 and include the three skipped records: 3 + 2 = 5.
    EXPECT_EQ(logs->Texts(engine::LogLevel::Warning)[0],
              "Ad config record 5 \"BN,-1,unitZ\": no default entry to replace; record ignored");
}

TEST_F(AdsConfigDataParserTest, FaultyRecordsAreLoggedWithTheirPosition) {
    CreateGroups();
    AdsConfigDataParser::Parse(kHead + "BN,2,unitA|BN,0,");
    // Both faults of the record are logged, id first and then load, whereas the returned message
    // has room only for the one found last.
    EXPECT_EQ(logs->Texts(engine::LogLevel::Warning),
              (std::vector<std::string>{"Ad config record 5 \"BN,0,\": Unknown ad unit id",
                                        "Ad config record 5 \"BN,0,\": Zero load"}));
}

TEST_F(AdsConfigDataParserTest, ZeroLoadEntryIsSkippedWhenAnIdIsAsked) {
    CreateGroups();
    AdsConfigDataParser::Parse(kHead + "BN,0,unitA|BN,2,unitB");
    EXPECT_EQ(EntriesOf(bn), (Entries{{"unitB", 2}, {"unitA", 0}}));
    // The index starts at 1, on unitA. Its load is 0, so the lookup passes over it to unitB, and
    // it also moves currentIndex to 0, as the next check shows.
    EXPECT_EQ(bn->GetCurrentId(), "unitB");
    EXPECT_EQ(bn->currentIndex, 0);
}

TEST_F(AdsConfigDataParserTest, FirstThreeRecordsAreNeverRead) {
    CreateGroups();
    // These texts hold at most three records. Some contain a zero load or an empty id, yet no
    // fault comes back, so the skipped records are not even checked.
    for (const std::string text : {"", "BN,0,", "BN,1,a|IS,0,", "BN,1,a|IS,0,|BN,2,"}) {
        const DataParseResult result = AdsConfigDataParser::Parse(text);
        EXPECT_TRUE(result.success) << text;
        EXPECT_EQ(result.message, "") << text;
    }
    EXPECT_TRUE(bn->adInstances.empty());
    EXPECT_TRUE(is->adInstances.empty());

    AdsConfigDataParser::Parse("BN,1,a|BN,1,b|BN,1,c|BN,1,d");
    // Of four valid records just the fourth is stored.
    EXPECT_EQ(EntriesOf(bn), (Entries{{"d", 1}}));
}

// Each text holds, with different separators, the records h1 h2 h3 BN,1,a BN,2,b.
TEST_F(AdsConfigDataParserTest, EverySeparatorCutsRecordsAndCrLfIsOne) {
    CreateGroups();
    for (const std::string text : {"h1|h2|h3|BN,1,a|BN,2,b", "h1\nh2\nh3\nBN,1,a\nBN,2,b",
                                   "h1\rh2\rh3\rBN,1,a\rBN,2,b", "h1\r\nh2\r\nh3\r\nBN,1,a\r\nBN,2,b",
                                   "h1|h2\r\nh3\rBN,1,a\nBN,2,b"}) {
        // Parse appends to what a group already holds, so without this the entries of the previous
        // text would still be there.
        bn->adInstances.clear();
        AdsConfigDataParser::Parse(text);
        EXPECT_EQ(EntriesOf(bn), (Entries{{"b", 2}, {"a", 1}})) << testing::PrintToString(text);
    }

    // Were CRLF two separators, these would be five records and the last one would be read.
    bn->adInstances.clear();
    AdsConfigDataParser::Parse("h1\r\nh2\r\nBN,1,a");
    EXPECT_TRUE(bn->adInstances.empty());

    // LF then CR is two separators with an empty record between them.
    AdsConfigDataParser::Parse("h1\n\rh2\rBN,1,a");
    // The records are h1, an empty one, h2 and "BN,1,a". The empty one counts, which makes the BN
    // record the fourth and so the first to be read.
    EXPECT_EQ(EntriesOf(bn), (Entries{{"a", 1}}));
}

// Missing groups do not silence the checks: the zero load is still reported, and the parser does
// not create the groups it lacks.
TEST_F(AdsConfigDataParserTest, WithoutGroupsItOnlyChecksTheText) {
    const DataParseResult result = AdsConfigDataParser::Parse(kHead + "BN,0,unitA|IS,1,unitB");
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "Zero load");
    EXPECT_EQ(AdsConfigDataParser::GetSlots().groupBN, nullptr);
    EXPECT_EQ(AdsConfigDataParser::GetSlots().groupIS, nullptr);
}

// The parser neither clears a group nor looks for duplicates, so a caller who wants a fresh list
// must empty the group first. The index follows the last append, here 1.
TEST_F(AdsConfigDataParserTest, ParsingTwiceAppendsTwice) {
    CreateGroups();
    const std::string text = kHead + "BN,1,unitA";
    AdsConfigDataParser::Parse(text);
    AdsConfigDataParser::Parse(text);
    EXPECT_EQ(EntriesOf(bn), (Entries{{"unitA", 1}, {"unitA", 1}}));
    EXPECT_EQ(bn->currentIndex, 1);
}

}  // namespace
