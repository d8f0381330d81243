#pragma once
// The hand-written code each benchmark compares the engine with. The loops live in
// baselines.cpp, apart from the types they call, so that the compiler sees neither
// the loop's targets nor the engine's and folds nothing away on either side.

#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

namespace bench {

// A plain polymorphic object, as a hand-written game loop would keep them.
struct VirtualItem {
    virtual ~VirtualItem() = default;
    virtual void Update() = 0;
};

// for (item : items) item->Update();
void UpdateAll(const std::vector<VirtualItem*>& items);

// Three function pointers called in a row.
using Function = void (*)();
void CallAll(const Function* functions, std::size_t count);
void Subscriber1();
void Subscriber2();
void Subscriber3();
// What the subscribers have added up on the calling thread.
long SubscriberSum();

// A tween written out by hand: position = mix(from, to, elapsed / duration). The target is
// the position of a scene object's transform, as a tween of the project moves.
struct InlineTween {
    glm::vec3* target;
    glm::vec3 from;
    glm::vec3 to;
    float elapsed;
    float duration;
};
void StepAll(std::vector<InlineTween>& tweens, float delta);

// Appends `bytes` to the open file and waits for them to reach the disk.
void AppendAndSync(int fd, const char* bytes, std::size_t size);

}  // namespace bench
