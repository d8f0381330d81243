// Feeds arbitrary text to the ad configuration parser with every group slot present: it must
// never crash, hang or read out of range, whatever the records say.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ads/core/ads_config_data_parser.h"
#include "platform/engine/engine.h"
#include "platform/engine/memory_key_value_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::MemoryKeyValueStore store;
    engine::Engine engine(store);
    auto& slots = AdsConfigDataParser::GetSlots();
    slots.groupBN = std::make_shared<AdsInstanceGroup>();
    slots.groupAO = std::make_shared<AdsInstanceGroup>();
    slots.groupIS = std::make_shared<AdsInstanceGroup>();
    slots.groupRW = std::make_shared<AdsInstanceGroup>();
    const std::string text(reinterpret_cast<const char*>(data), size);
    AdsConfigDataParser::Parse(text);
    for (const auto& group : {slots.groupBN, slots.groupAO, slots.groupIS, slots.groupRW}) {
        (void)group->GetCurrentId();
        group->OnLoadFailed();
        (void)group->GetCurrentName();
    }
    return 0;
}
