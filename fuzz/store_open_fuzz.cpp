// Writes arbitrary bytes as the store's file and opens it: the open must refuse it, leaving the
// file as it was, or give a store that reads, saves and opens again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/engine/sqlite_key_value_store.h"

namespace {

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void RemoveAll(const std::string& path) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("store_open_fuzz_" + std::to_string(::getpid()) + ".db")).string();
    RemoveAll(path);
    const std::string image(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary) << image;

    engine::SqliteKeyValueStore::OpenResult opened = engine::SqliteKeyValueStore::Open(path);
    if (!opened) {
        if (opened.error.empty() || Bytes(path) != image) __builtin_trap();
    } else {
        opened.store->SetInt("fuzz", 7);
        if (!opened.store->Save()) __builtin_trap();
        opened.store.reset();
        engine::SqliteKeyValueStore::OpenResult again = engine::SqliteKeyValueStore::Open(path);
        if (!again || again.store->GetInt("fuzz") != 7) __builtin_trap();
    }
    opened.store.reset();
    RemoveAll(path);
    return 0;
}
