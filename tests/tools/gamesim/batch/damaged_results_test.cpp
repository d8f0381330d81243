/*
 * Builds one good results file, derives a list of damaged images from it (cut short, header fields
 * changed, single pages overwritten) and runs four commands on each image. The exit code picks the
 * checks: on 0 the output must match that of the good file, on anything else the command must have
 * refused cleanly. The damaged file must hold the same bytes afterwards in both cases.
 */
#include <algorithm>
#include <functional>

#include "gamesim/commands/report_command.h"
#include "tools/gamesim/batch/batch_fixture.h"

namespace gamesim::batch::testing {

namespace {

constexpr size_t kPage = 4096;

// The casts through uint8_t matter where char is signed: a byte such as 0xa5 would otherwise widen
// to a negative number and spill ones into the higher bytes. The bytes 00 00 01 02 give 258.
uint32_t BigEndian(const std::string& bytes, size_t at) {
    return uint32_t{static_cast<uint8_t>(bytes[at])} << 24 | uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 16 |
           uint32_t{static_cast<uint8_t>(bytes[at + 2])} << 8 | uint32_t{static_cast<uint8_t>(bytes[at + 3])};
}

void SetBigEndian(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

}  // namespace

// A damaged results file is refused by every command that reads one, with one line and exit
// code 2 and nothing written; or, where the damage missed every row, read whole. It never gives
// other numbers with exit code 0.
TEST_F(BatchTest, ADamagedResultsFileIsRefusedOrReadWholeNeverReadAsOtherNumbers) {
    std::string text = kSmallStudy;
    // 12 is the length of the text replaced, so only the number changes. At four sessions a
    // device, 40 devices make the 160 sessions expected below.
    text.replace(text.find("\"devices\": 6"), 12, "\"devices\": 40");
    const std::string study = Write("small.json", text);
    const std::string good = Path("good.db");
    ASSERT_EQ(Batch(study, good, 4), 0) << stderrText;
    const std::string goodSummary = stdoutText;
    const Rows goodRows = RowsOf(good);
    ASSERT_EQ(goodRows.sessions.size(), 160u);
    const std::string bytes = Read(good);
    ASSERT_EQ(bytes.size() % kPage, 0u);
    const size_t pages = bytes.size() / kPage;
    // Taking 16 from a header count equal to `pages` then leaves at least 2; with fewer than 16
    // pages the unsigned subtraction would wrap to a huge count.
    ASSERT_GT(pages, 17u);

    std::vector<std::pair<std::string, std::string>> damages;
    for (const size_t cut : {size_t{100}, kPage, 2 * kPage - 1, bytes.size() / 2, bytes.size() - kPage, bytes.size() - 1}) {
        damages.emplace_back("cut at " + std::to_string(cut), bytes.substr(0, cut));
    }
    {
        std::string fewer = bytes;  // the header's page count, 16 pages short
        SetBigEndian(fewer, 28, BigEndian(bytes, 28) - 16);
        damages.emplace_back("16 pages fewer in the header", fewer);
        std::string pageSize = bytes;
        pageSize[16] = 0x04, pageSize[17] = 0x00;  // 1024-byte pages
        damages.emplace_back("another page size in the header", pageSize);
        std::string freelist = bytes;
        SetBigEndian(freelist, 32, static_cast<uint32_t>(pages) + 3);  // a free page past the end
        SetBigEndian(freelist, 36, 1);
        damages.emplace_back("a free page past the end", freelist);
        std::string encoding = bytes;
        SetBigEndian(encoding, 56, 2);  // text read as UTF-16
        damages.emplace_back("another text encoding in the header", encoding);
    }
    // Starts at index 1 because the first page holds the header, which has its own cases above.
    // SQLite numbers pages from 1, so index 1 is reported as page 2.
    for (size_t page = 1; page < pages; ++page) {
        std::string overwritten = bytes;
        std::fill_n(overwritten.begin() + static_cast<std::ptrdiff_t>(page * kPage), kPage, static_cast<char>(0xa5));
        damages.emplace_back("page " + std::to_string(page + 1) + " overwritten", overwritten);
    }

    const std::string damaged = Path("damaged.db");
    const std::string merged = Path("merged.db");
    const struct {
        std::string name;
        std::function<int(std::FILE* out, std::FILE* err)> run;
    } commands[] = {
        {"summary", [&](std::FILE* out, std::FILE* err) { return RunSummary(damaged, false, out, err); }},
        {"report", [&](std::FILE* out, std::FILE* err) { return report::RunReport({damaged, "", "", true}, out, err); }},
        {"merge", [&](std::FILE* out, std::FILE* err) { return RunMerge(merged, {damaged}, false, out, err); }},
        {"batch --resume",
         [&](std::FILE* out, std::FILE* err) {
             BatchOptions options;
             options.studyPath = study;
             options.outPath = damaged;
             options.resume = true;
             options.quiet = true;
             options.jobs = 2;
             return RunBatch(options, out, err);
         }},
    };
    int refused = 0;
    for (const auto& [damage, image] : damages) {
        for (const auto& command : commands) {
            SCOPED_TRACE(command.name + ", " + damage);
            // Each run starts from a fresh image, so nothing an earlier command did can carry
            // over. The temporary stream closes at the end of the statement, which puts all bytes
            // in the file before the command opens it.
            std::ofstream(damaged, std::ios::binary | std::ios::trunc) << image;
            std::filesystem::remove(merged);
            const int code = Capture(command.run);
            if (code == 0) {
                // Whatever it read is what the good file holds, row for row, and it read only.
                EXPECT_EQ(stdoutText, goodSummary);
                EXPECT_EQ(Read(damaged), image);
                // Only merge writes a second file, so its rows are compared as well as the summary
                // it prints.
                if (command.name == "merge") {
                    EXPECT_TRUE(RowsOf(merged) == goodRows);
                }
            } else {
                ++refused;
                EXPECT_EQ(code, 2);
                EXPECT_EQ(stderrText.rfind("gamesim: " + damaged + ": ", 0), 0u) << stderrText;
                EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << stderrText;
                EXPECT_EQ(stdoutText, "");
                EXPECT_FALSE(Exists("merged.db"));
                EXPECT_EQ(Read(damaged), image) << "a refused file is left as it was";
            }
        }
    }
    // Keeps the test from passing because every image happened to read whole. With 18 pages there
    // are 6 + 4 + 17 = 27 damages and 108 runs, of which at least 28 must be refused.
    EXPECT_GT(refused, static_cast<int>(damages.size()));
}

}  // namespace gamesim::batch::testing
