// The session simulator's front door. For now `gamesim run` starts the app on the device's
// store, loads the user record (which counts the session), saves it and prints the count.
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/sqlite_key_value_store.h"
#include "startup/user_data.h"

int main(int argc, char** argv) {
    CLI::App app{"gamesim: plays game sessions headless, in virtual time"};
    app.require_subcommand(1);
    auto* run = app.add_subcommand("run", "play one session");
    std::string storePath = ".gamesim/device.db";
    run->add_option("--store", storePath, "the device's key-value store (SQLite file, or :memory:)");
    CLI11_PARSE(app, argc, argv);

    auto opened = engine::SqliteKeyValueStore::Open(storePath);
    if (!opened) {
        std::fprintf(stderr, "gamesim: %s\n", opened.error.c_str());
        return 2;
    }
    for (const auto& warning : opened.warnings) std::fprintf(stderr, "gamesim: %s\n", warning.c_str());
    engine::Engine engine(*opened.store);
    UserData::Load(false);
    UserData::Save();
    std::printf("session count: %d\n", UserData::current().sessionCount);
    return 0;
}
