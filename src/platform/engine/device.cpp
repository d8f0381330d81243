/*
 * Reads the install id from the store or, when that text is empty, makes one from two 64-bit draws
 * and saves it.
 */
#include "platform/engine/device.h"

#include <fmt/format.h>

#include "platform/engine/key_value_store.h"

namespace engine {

std::string Device::LoadOrCreateInstallId(KeyValueStore& store, std::mt19937_64& random) {
    std::string id = store.GetString(kInstallIdKey, "");
    if (!id.empty()) return id;
    const uint64_t a = random();
    // The fourth group takes 14 bits of b below the fixed top bits 10, so it runs from 8000 to
    // bfff.
    const uint64_t b = random();
    // A version-4 style id: 8-4-4-4-12 hex digits.
    id = fmt::format("{:08x}-{:04x}-4{:03x}-{:04x}-{:012x}", static_cast<uint32_t>(a >> 32),
                     static_cast<uint32_t>((a >> 16) & 0xffff), static_cast<uint32_t>(a & 0xfff),
                     static_cast<uint32_t>(0x8000 | ((b >> 48) & 0x3fff)), b & 0xffffffffffffULL);
    store.SetString(kInstallIdKey, id);
    store.Save();
    return id;
}

}  // namespace engine
