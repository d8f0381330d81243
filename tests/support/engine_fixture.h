#pragma once
// A fresh app per test: an in-memory store, a running Engine and a capturing log sink.

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/memory_key_value_store.h"

class EngineTest : public ::testing::Test {
protected:
    EngineTest() { StartApp(); }
    ~EngineTest() override { engine.reset(); }

    // Ends this run and starts a new one on the same storage: what was saved survives,
    // unsaved changes are lost, class-level state starts fresh.
    void RestartApp() {
        engine.reset();
        store = std::make_unique<engine::MemoryKeyValueStore>(store->SavedSnapshot());
        StartApp();
    }

    engine::Engine& E() { return *engine; }
    // Runs whole frames at 60 per second for this many real seconds.
    void Advance(double seconds) { engine->Advance(seconds); }
    void Frames(int n) { engine->RunFrames(n); }

    std::unique_ptr<engine::MemoryKeyValueStore> store = std::make_unique<engine::MemoryKeyValueStore>();
    std::unique_ptr<engine::Engine> engine;
    std::shared_ptr<engine::CapturingLogSink> logs;

private:
    void StartApp() {
        engine = std::make_unique<engine::Engine>(*store);
        logs = std::make_shared<engine::CapturingLogSink>();
        engine->Logs().AddSink(logs);
    }
};
