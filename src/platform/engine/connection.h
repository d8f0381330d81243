#pragma once
// A move-only subscription handle that ends the subscription when it goes.
//
// `Event::Connect` and `ConcurrentEvent::Connect` return one. The receiver keeps it as a
// member, so the subscription ends with the receiver whether or not the receiver was ever
// created, enabled or started. The connection watches the event's lifetime too: when the
// event went first (a pooled enemy freed before its spawn point), releasing is a no-op.

#include <cstdint>
#include <memory>
#include <utility>

namespace engine {

// What a connection ends: the handler list of one event, shared with its connections.
class ConnectionSource {
public:
    virtual ~ConnectionSource() = default;
    virtual void Disconnect(std::uint64_t id) = 0;
};

class [[nodiscard]] Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<ConnectionSource> source, std::uint64_t id) : source_(std::move(source)), id_(id) {}
    ~Connection() { Disconnect(); }
    Connection(Connection&& other) noexcept : source_(std::move(other.source_)), id_(std::exchange(other.id_, 0)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            source_ = std::move(other.source_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Ends the subscription now; safe to call again, and after the event is gone.
    void Disconnect() {
        if (id_ == 0) return;
        if (auto source = source_.lock()) source->Disconnect(id_);
        source_.reset();
        id_ = 0;
    }
    // True while the subscription stands (connected and its event alive).
    bool IsConnected() const { return id_ != 0 && !source_.expired(); }

private:
    std::weak_ptr<ConnectionSource> source_;
    std::uint64_t id_ = 0;
};

}  // namespace engine
