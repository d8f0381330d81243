// Every file operation of creating, opening, saving and closing a store, made to fail once, to
// fail for good (a full or broken disk) or to end the process (a crash): the failure is
// reported, nothing saved earlier is lost, and the next start opens the store.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "fault_vfs.h"
#include "platform/engine/sqlite_key_value_store.h"
#include "store_files.h"

namespace engine {
namespace {

using testing::FaultVfs;
using testing::TempDir;
namespace fs = std::filesystem;

constexpr const char* kRecord = R"({"sessionCount":3,"removedAds":false})";
constexpr const char* kSecondRecord = R"({"sessionCount":4,"removedAds":false})";

// What the store holds after the phase, if it went through, or before it, if it did not.
struct Values {
    int a = 0;  // 0: missing
    std::string record;
};

Values Read(const SqliteKeyValueStore& store) { return {store.GetInt("a"), store.GetString("user_data")}; }

std::unique_ptr<SqliteKeyValueStore> OpenStore(const std::string& path) {
    SqliteKeyValueStore::OpenResult result = SqliteKeyValueStore::Open(path);
    return std::move(result.store);
}

void SaveFirst(const std::string& path) {
    auto store = OpenStore(path);
    ASSERT_TRUE(store);
    store->SetInt("a", 1);
    store->SetString("user_data", kRecord);
    ASSERT_TRUE(store->Save()) << store->LastError();
}

struct Phase {
    const char* name;
    void (*prepare)(const std::string& path);  // runs without faults
    // Runs under the faults; returns false when the store said it failed, with its message.
    bool (*run)(const std::string& path, std::unique_ptr<SqliteKeyValueStore>& store, std::string& error);
    Values before, after;  // what the file holds if the phase failed, or if it went through
};

const Phase kPhases[] = {
    {"create", [](const std::string&) {},
     [](const std::string& path, std::unique_ptr<SqliteKeyValueStore>&, std::string& error) {
         SqliteKeyValueStore::OpenResult result = SqliteKeyValueStore::Open(path);
         error = result.error;
         return static_cast<bool>(result);
     },
     {}, {}},
    {"open", SaveFirst,
     [](const std::string& path, std::unique_ptr<SqliteKeyValueStore>&, std::string& error) {
         SqliteKeyValueStore::OpenResult result = SqliteKeyValueStore::Open(path);
         error = result.error;
         return result && Read(*result.store).a == 1;
     },
     {1, kRecord}, {1, kRecord}},
    {"save", SaveFirst,
     [](const std::string&, std::unique_ptr<SqliteKeyValueStore>& store, std::string& error) {
         store->SetInt("a", 2);
         store->SetString("user_data", kSecondRecord);
         const bool ok = store->Save();
         error = store->LastError();
         return ok;
     },
     {1, kRecord}, {2, kSecondRecord}},
    // The log of a save is copied into the file when the last connection closes.
    {"close", SaveFirst,
     [](const std::string&, std::unique_ptr<SqliteKeyValueStore>& store, std::string&) {
         store.reset();
         return true;
     },
     {2, kSecondRecord}, {2, kSecondRecord}},
};


// Runs the phase once in `mode`; returns how many file operations it made.
int RunPhase(const Phase& phase, const std::string& path, FaultVfs::Mode mode, int at, bool& ok, std::string& error) {
    std::unique_ptr<SqliteKeyValueStore> store;
    const std::string name = phase.name;
    if (name == "save" || name == "close") store = OpenStore(path);
    if (name == "close") {
        store->SetInt("a", 2);
        store->SetString("user_data", kSecondRecord);
        store->Save();
    }
    FaultVfs::Arm(mode, at);
    ok = phase.run(path, store, error);
    store.reset();  // a close under the faults too
    const int operations = FaultVfs::Operations();
    FaultVfs::Disarm();
    return operations;
}

// A save that said it went through has; one that said it failed may still have landed whole,
// when only the sync after its last write failed: the file holds one state or the other.
void ExpectBeforeOrAfter(const Phase& phase, const std::string& path, bool wentThrough) {
    SqliteKeyValueStore::OpenResult next = SqliteKeyValueStore::Open(path);
    ASSERT_TRUE(next) << "the next start cannot open the store: " << next.error;
    const Values now = Read(*next.store);
    const bool isBefore = now.a == phase.before.a && now.record == phase.before.record;
    const bool isAfter = now.a == phase.after.a && now.record == phase.after.record;
    if (wentThrough) {
        EXPECT_TRUE(isAfter) << "a = " << now.a << ", record " << now.record;
    } else {
        EXPECT_TRUE(isBefore || isAfter) << "a = " << now.a << ", record " << now.record;
    }
}

// How many file operations the phase makes when nothing goes wrong.
int CountOperations(const Phase& phase) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    phase.prepare(path);
    bool ok = false;
    std::string error;
    const int operations = RunPhase(phase, path, FaultVfs::Mode::Count, 0, ok, error);
    EXPECT_TRUE(ok) << phase.name << ": " << error;
    EXPECT_GT(operations, 0) << phase.name;
    std::printf("%s: %d file operations\n", phase.name, operations);
    return operations;
}

class SqliteKeyValueStoreFaultTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FaultVfs::Install(); }
};

TEST_F(SqliteKeyValueStoreFaultTest, AnIOErrorAtAnyOperationIsReportedAndLosesNothing) {
    for (const Phase& phase : kPhases) {
        const int operations = CountOperations(phase);
        for (FaultVfs::Mode mode : {FaultVfs::Mode::FailOnce, FaultVfs::Mode::Fail}) {
            for (int at = 1; at <= operations; ++at) {
                SCOPED_TRACE(std::string(phase.name) + (mode == FaultVfs::Mode::Fail ? ", failing from" : ", failing") +
                             " operation " + std::to_string(at) + " of " + std::to_string(operations));
                TempDir dir;
                const std::string path = dir.File("store.db");
                phase.prepare(path);
                bool ok = false;
                std::string error;
                RunPhase(phase, path, mode, at, ok, error);
                EXPECT_EQ(error.empty(), ok) << (ok ? error : "a failure without a message");
                ExpectBeforeOrAfter(phase, path, ok);
            }
        }
    }
}

TEST_F(SqliteKeyValueStoreFaultTest, ACrashAtAnyOperationLeavesAStoreTheNextStartOpens) {
    for (const Phase& phase : kPhases) {
        const int operations = CountOperations(phase);
        for (int at = 1; at <= operations; ++at) {
            SCOPED_TRACE(std::string(phase.name) + ", stopped before operation " + std::to_string(at) + " of " +
                         std::to_string(operations));
            TempDir dir;
            const std::string path = dir.File("store.db");
            phase.prepare(path);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                bool ok = false;
                std::string error;
                RunPhase(phase, path, FaultVfs::Mode::Stop, at, ok, error);
                ::_exit(ok ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed before its crash";
            ExpectBeforeOrAfter(phase, path, false);
        }
    }
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Root may write any file, so the test makes SQLite open the file read-only itself.
TEST_F(SqliteKeyValueStoreFaultTest, AStoreThatCannotBeWrittenIsRefusedUntouched) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    SaveFirst(path);
    const std::string before = testing::ReadBytes(path);
    FaultVfs::OpenReadOnly(true);
    SqliteKeyValueStore::OpenResult result = SqliteKeyValueStore::Open(path);
    FaultVfs::OpenReadOnly(false);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.refusal, SqliteKeyValueStore::Refusal::NotWritable);
    EXPECT_EQ(result.error, "the key-value store '" + path + "' cannot be written: SQLite opened it read-only");
    EXPECT_EQ(testing::ReadBytes(path), before);
}

// Only where permissions hold: a user who is not root.
TEST_F(SqliteKeyValueStoreFaultTest, AReadOnlyFileOrFolderIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
    TempDir dir;
    const std::string path = dir.File("store.db");
    SaveFirst(path);
    fs::permissions(path, fs::perms::owner_read);
    EXPECT_EQ(SqliteKeyValueStore::Open(path).refusal, SqliteKeyValueStore::Refusal::NotWritable);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(dir.File(""), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(SqliteKeyValueStore::Open(path).refusal, SqliteKeyValueStore::Refusal::NotWritable);
    fs::permissions(dir.File(""), fs::perms::owner_all);
}

}  // namespace
}  // namespace engine
