/*
 * Counts finished devices and their sessions and redraws one terminal line from the totals. Rates
 * are averages since construction, not recent speed.
 */
#include "gamesim/batch/progress_line.h"

#include <fmt/format.h>

namespace gamesim::batch {

namespace {

// "42 s", "3 min 05 s", "2 h 10 min".
std::string Duration(double seconds) {
    // Rounded before the unit is chosen, so 59.6 s reads "1 min 00 s" and not "60 s".
    const long s = static_cast<long>(seconds + 0.5);
    if (s < 60) return fmt::format("{} s", s);
    if (s < 3600) return fmt::format("{} min {:02} s", s / 60, s % 60);
    return fmt::format("{} h {:02} min", s / 3600, (s % 3600) / 60);
}

}  // namespace

void ProgressLine::Add(long sessions) {
    ++done_;
    sessions_ += sessions;
    if (!out_) return;
    const auto now = Clock::now();
    // Redraws are at least 200 ms apart, but the last device is let through so that the line ends
    // on the full count.
    if (done_ < total_ && now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    Print();
}

void ProgressLine::Print() {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(sessions_) / seconds : 0.0;
    const double devicesPerSecond = seconds > 0 ? static_cast<double>(done_) / seconds : 0.0;
    // With 25 of 100 devices done in 50 s the rate is 0.5 a second, and the other 75 need 150 s:
    // "2 min 30 s left".
    const std::string left = devicesPerSecond > 0 ? Duration(static_cast<double>(total_ - done_) / devicesPerSecond) + " left" : "";
    std::fprintf(out_, "\r\x1b[K%ld/%ld devices  %ld sessions  %.1f/s  %s", done_, total_, sessions_, rate, left.c_str());
    std::fflush(out_);
    printed_ = true;
}

void ProgressLine::Finish() {
    if (!out_ || !printed_) return;
    std::fputs("\n", out_);
}

}  // namespace gamesim::batch
