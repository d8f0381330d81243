/*
 * Checks that one save outcome reaches the caller, the error log and the subscribers alike, first
 * for a save that succeeds and then for one forced to fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/prefs.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

class PrefsTest : public EngineTest {
protected:
    // A new device with nothing saved, its saves watched.
    void StartOnEmptyStorage() {
        // The new store goes in before the restart so that the app comes up on it, and the
        // subscription follows the restart so that it watches the restarted app.
        store = std::make_unique<MemoryKeyValueStore>();
        RestartApp();
        observed.clear();
        E().OnStoreSaved().Subscribe(
            Delegate<void(bool)>::FromCallable(this, [this](bool ok) { observed.push_back(ok); }));
    }
    std::vector<bool> observed;
};

}  // namespace

TEST_F(PrefsTest, ASaveReportsWhetherItReachedStorageToTheCallerTheLogAndTheObservers) {
    struct Case {
        const char* failure;  // nullptr: the save succeeds
        bool result;
        std::vector<std::string> errors;
        int savedValue;  // what the next run reads
    };
    const Case cases[] = {
        {nullptr, true, {}, 1},
        {"disk full", false, {"Saving the key-value store failed: disk full"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure ? c.failure : "success");
        StartOnEmptyStorage();

        Prefs::SetInt("coins", 1);
        if (c.failure) store->FailNextSave(c.failure);
        EXPECT_EQ(Prefs::Save(), c.result);
        EXPECT_EQ(logs->Texts(LogLevel::Error), c.errors);
        // A one-element vector: observers hear of each save exactly once, failed or not.
        EXPECT_EQ(observed, std::vector<bool>{c.result});
        EXPECT_EQ(Prefs::GetInt("coins"), 1) << "memory keeps the value";
        // Nothing was saved before, so after "disk full" the next run reads 0 while this run still
        // reads 1.
        EXPECT_EQ(store->Restarted().GetInt("coins"), c.savedValue);
    }
}
