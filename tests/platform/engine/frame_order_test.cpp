#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/template/tween/tween.h"
#include "support/engine_fixture.h"

// One frame in which every step of the engine's frame has work, each writing to one journal:
// the journal must read in the order engine.h documents.

using namespace engine;
using Journal = std::vector<std::string>;

namespace {

Journal* journal = nullptr;

void Note(const std::string& entry) {
    journal->push_back(entry + "@" + std::to_string(Engine::Current().GetClock().FrameCount()));
}

class Starter : public Component {
protected:
    void OnStart() override { Note("start"); }
};

class Doomed : public Component {
protected:
    void OnDestroy() override { Note("destroy"); }
};

// Already started when the frame begins. Once armed, its next update asks for a destruction
// and a scene load, and adds a component (which starts on the next frame).
class Updater : public Component {
public:
    Doomed* doomed = nullptr;
    bool armed = false;

    Routine WakeNextFrame() {
        co_await NextFrame();
        Note("routine");
    }

protected:
    void OnUpdate() override {
        if (!armed) return;
        Note("update");
        if (asked) return;
        asked = true;
        Engine& engine = GetSceneObject().GetEngine();
        engine.Destroy(*doomed);
        engine.LoadScene("next");
        GetSceneObject().AddComponent<Starter>();
    }
    bool asked = false;
};

class FrameOrderTest : public EngineTest {
protected:
    FrameOrderTest() { journal = &entries; }
    ~FrameOrderTest() override { journal = nullptr; }
    Journal entries;
};

}  // namespace

TEST_F(FrameOrderTest, OneFrameRunsItsStepsInTheDocumentedOrder) {
    SceneObject& kept = E().CreateObject("kept");
    E().KeepAcrossLoads(kept);
    Updater& updater = kept.AddComponent<Updater>();
    updater.doomed = &E().CreateObject("doomed").AddComponent<Doomed>();
    E().RegisterScene("next", [](Engine&) { Note("scene"); });
    Frames(1);  // the updater has started
    updater.armed = true;

    kept.AddComponent<Starter>();
    updater.StartRoutine(updater.WakeNextFrame());
    tmpl::Tween::Scale(kept, 2.0f, 0.001f)->OnComplete([] { Note("tween"); });
    E().Post([] {
        Note("posted");
        // Posted during the drain: waits for the next frame's drain.
        Engine::Current().Post([] { Note("posted during the drain"); });
    });

    Frames(2);
    EXPECT_EQ(entries, (Journal{
                           "posted@2",                   // 1. the clock moved on, 2. the queue drained
                           "start@2",                    // 3. components not started yet
                           "update@2",                   // 4. updates
                           "routine@2",                  // 5. routines whose waits are over
                           "tween@2",                    // 6. frame systems (tweens)
                           "destroy@2",                  // 7. deferred destructions
                           "scene@2",                    // 8. the scene asked for during the frame
                           "posted during the drain@3",  // a frame later
                           "start@3",                    // added during an update: starts next frame
                           "update@3",
                       }));
}
