// The saved store: Save() of 10 changed keys out of 40, against appending 4 KiB to a file
// on the same file system and waiting for it to reach the disk (fdatasync), the least a
// durable save can cost. Files go to $BENCH_DIR (default: the working directory).
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/key_value_store.h"
#include "platform/engine/sqlite_key_value_store.h"
#include "support/baselines.h"
#include "support/bench_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kKeys = 40;
constexpr int kChanged = 10;

fs::path BenchDir() {
    const char* dir = std::getenv("BENCH_DIR");
    fs::path path = dir && *dir ? fs::path(dir) : fs::current_path();
    path /= "bench-files";
    fs::create_directories(path);
    return path;
}

std::string Key(int i) { return "key_" + std::to_string(i); }

void Fill(engine::KeyValueStore& store, int round) {
    for (int i = 0; i < kKeys; ++i) {
        switch (i % 3) {
            case 0: store.SetInt(Key(i), round + i); break;
            case 1: store.SetFloat(Key(i), static_cast<float>(round) * 0.5f + static_cast<float>(i)); break;
            default: store.SetString(Key(i), "value " + std::to_string(round + i)); break;
        }
    }
}

void StoreSave(benchmark::State& state) {
    const fs::path path = BenchDir() / "store.db";
    fs::remove(path);
    fs::remove(path.string() + "-wal");
    fs::remove(path.string() + "-shm");
    auto opened = engine::SqliteKeyValueStore::Open(path.string());
    if (!opened) {
        state.SkipWithError(opened.error.c_str());
        return;
    }
    engine::KeyValueStore& store = *opened.store;
    Fill(store, 0);
    store.Save();
    // The changed keys' new values are made before the timed loop.
    std::vector<std::string> keys;
    for (int i = 0; i < kChanged; ++i) keys.push_back(Key(i * (kKeys / kChanged)));
    int round = 0;
    bench::AllocationWindow window;
    for (auto _ : state) {
        ++round;
        for (const auto& key : keys) store.SetInt(key, round);
        if (!store.Save()) state.SkipWithError(store.LastError().c_str());
    }
    bench::ReportPerItem(state, 1, window);
    opened.store.reset();
    fs::remove_all(path.parent_path());
}
BENCHMARK(StoreSave)->UseRealTime()->Unit(benchmark::kMicrosecond);

void AppendAndSync(benchmark::State& state) {
    const fs::path path = BenchDir() / "append.bin";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_TRUNC, 0644);
    if (fd < 0) {
        state.SkipWithError("cannot open the append file");
        return;
    }
    const std::vector<char> page(4096, 'x');
    bench::AllocationWindow window;
    for (auto _ : state) bench::AppendAndSync(fd, page.data(), page.size());
    bench::ReportPerItem(state, 1, window);
    ::close(fd);
    fs::remove(path);
}
BENCHMARK(AppendAndSync)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
