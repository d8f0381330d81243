#include <unistd.h>

#include "support/baselines.h"

namespace bench {

void UpdateAll(const std::vector<VirtualItem*>& items) {
    for (VirtualItem* item : items) item->Update();
}

void CallAll(const Function* functions, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) functions[i]();
}

// Each does a little, so the call cannot be dropped. Every thread adds to a sum of its own:
// one sink written from every thread would bounce its cache line between them and make the
// calls on four threads look slower than they are.
namespace {
thread_local long sum = 0;
}
void Subscriber1() { sum += 1; }
void Subscriber2() { sum += 2; }
void Subscriber3() { sum += 3; }
long SubscriberSum() { return sum; }

// Progress is not clamped: once elapsed passes duration, mix() extrapolates beyond the end point.
// The duration must not be zero.
void StepAll(std::vector<InlineTween>& tweens, float delta) {
    for (InlineTween& t : tweens) {
        t.elapsed += delta;
        *t.target = glm::mix(t.from, t.to, t.elapsed / t.duration);
    }
}

// A failed or short write returns before the sync.
void AppendAndSync(int fd, const char* bytes, std::size_t size) {
    if (::write(fd, bytes, size) != static_cast<ssize_t>(size)) return;
    ::fdatasync(fd);
}

}  // namespace bench
