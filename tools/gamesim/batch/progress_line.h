#pragma once
// The line on standard error that shows how far a batch is: devices done of all (a device
// plays as many sessions as its player comes back for), the sessions played and their rate,
// and the time left, rewritten in place a few times a second.

#include <chrono>
#include <cstdio>

namespace gamesim::batch {

class ProgressLine {
public:
    // Prints nothing when `out` is null. `total`: the devices to play.
    ProgressLine(std::FILE* out, long total) : out_(out), total_(total), start_(Clock::now()), last_(start_) {}
    // One device more, which played `sessions`.
    void Add(long sessions);
    // Ends the line.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;
    void Print();

    std::FILE* out_;
    long total_;
    long done_ = 0;  // devices
    long sessions_ = 0;
    Clock::time_point start_, last_;
    bool printed_ = false;
};

}  // namespace gamesim::batch
