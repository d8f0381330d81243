// Feeds arbitrary text to the user record's load as the stored "user_data": the load must end
// with a record the game can use, and saving it must read back the same.
#include <cstddef>
#include <cstdint>
#include <climits>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/memory_key_value_store.h"
#include "startup/user_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::MemoryKeyValueStore store;
    store.SetString("user_data", std::string(reinterpret_cast<const char*>(data), size));
    UserData first;
    {
        engine::Engine app(store);
        UserData::Load(false);
        if (!UserData::IsLoaded()) __builtin_trap();
        first = UserData::current();
        UserData::Save();
    }
    // What was saved reads back as the same record, one session on.
    engine::Engine next(store);
    UserData::Load(false);
    const UserData& second = UserData::current();
    const int32_t expected = first.sessionCount == INT32_MAX ? INT32_MAX : first.sessionCount + 1;
    if (second.sessionCount != expected || second.removedAds != first.removedAds) __builtin_trap();
    return 0;
}
