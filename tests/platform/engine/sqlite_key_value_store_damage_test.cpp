// A real store, cut short at every page and with its pages' structure overwritten: each copy is
// refused as damaged and left as it was, or opened with every value intact; never opened with
// values missing, to be saved over what is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/sqlite_key_value_store.h"
#include "store_files.h"

namespace engine {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
namespace fs = std::filesystem;

constexpr size_t kPageSize = 4096;
constexpr int kKeys = 400;

std::string Key(int i) { return "key_" + std::to_string(i); }
std::string Value(int i) { return std::string(60 + i % 50, static_cast<char>('a' + i % 26)); }

// A store of several pages, closed cleanly: everything is in the file itself.
std::string MakeStore(const TempDir& dir) {
    const std::string path = dir.File("real.db");
    auto opened = SqliteKeyValueStore::Open(path);
    EXPECT_TRUE(opened) << opened.error;
    for (int i = 0; i < kKeys; ++i) opened.store->SetString(Key(i), Value(i));
    opened.store->SetString("user_data", R"({"sessionCount":12,"removedAds":false})");
    EXPECT_TRUE(opened.store->Save());
    opened.store.reset();
    return ReadBytes(path);
}

// Opens `image` as a store: refused as damaged with nothing changed, or holding every value.
void ExpectRefusedOrWhole(const TempDir& dir, const std::string& image) {
    const std::string path = dir.File("copy.db");
    fs::remove(path);
    WriteBytes(path, image);
    SqliteKeyValueStore::OpenResult result = SqliteKeyValueStore::Open(path);
    if (!result) {
        EXPECT_EQ(result.refusal, SqliteKeyValueStore::Refusal::Damaged) << result.error;
        EXPECT_NE(result.error.find(path), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("damaged"), std::string::npos) << result.error;
        EXPECT_EQ(ReadBytes(path), image) << "a refused store was changed";
        EXPECT_FALSE(fs::exists(path + "-wal") || fs::exists(path + "-shm")) << "files left beside it";
        return;
    }
    EXPECT_EQ(result.store->GetString("user_data"), R"({"sessionCount":12,"removedAds":false})");
    int missing = 0;
    for (int i = 0; i < kKeys; ++i) missing += result.store->GetString(Key(i)) != Value(i);
    EXPECT_EQ(missing, 0) << "opened with values lost";
    result.store.reset();
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");
}

TEST(SqliteKeyValueStoreDamage, AStoreCutAtAnyPageIsRefusedUntouched) {
    TempDir dir;
    const std::string image = MakeStore(dir);
    const size_t pages = image.size() / kPageSize;
    ASSERT_GE(pages, 4u);
    for (size_t kept = 1; kept < pages; ++kept) {
        SCOPED_TRACE("cut after page " + std::to_string(kept) + " of " + std::to_string(pages));
        ExpectRefusedOrWhole(dir, image.substr(0, kept * kPageSize));
    }
}

TEST(SqliteKeyValueStoreDamage, AStoreWithAPageOverwrittenIsRefusedUntouchedOrReadWhole) {
    TempDir dir;
    const std::string image = MakeStore(dir);
    const size_t pages = image.size() / kPageSize;
    // Within each page's b-tree header: its kind, its cell count, where its cells start, and the
    // first cell's place (or the right child of an interior page).
    const size_t offsets[] = {0, 3, 4, 5, 8, 9};
    for (size_t page = 0; page < pages; ++page) {
        const size_t header = page * kPageSize + (page == 0 ? 100 : 0);
        for (size_t offset : offsets) {
            SCOPED_TRACE("page " + std::to_string(page + 1) + ", byte " + std::to_string(offset) + " of its header");
            std::string damaged = image;
            damaged[header + offset] = static_cast<char>(damaged[header + offset] ^ 0x5a);
            ExpectRefusedOrWhole(dir, damaged);
        }
    }
}

}  // namespace
}  // namespace engine
