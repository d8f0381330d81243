#pragma once
// One crash trial of the device's store: a child process opens the store (creating it, on a
// first start) and saves in a loop until it is killed with SIGKILL; then the store is opened
// again, as the next app start would, and must hold the last save the child saw go through or
// the one it was making.

#include <chrono>
#include <cstdint>
#include <string>

namespace store_trials {

struct CrashTrial {
    std::string path;                     // the store's file
    bool firstStart = false;              // the file is removed first: the kill may hit its creation
    std::chrono::microseconds killAfter;  // from the child's start
    int64_t stored = 0;                   // the counter the store holds before the trial
};

struct CrashTrialResult {
    bool opened = false;  // the next start opened the store
    bool intact = false;  // ... and it holds the last save reported or the one in flight, whole
    int64_t stored = 0;   // the counter it holds now (the next trial's `stored`)
    int saves = 0;        // saves the child reported before the kill
    std::string detail;   // what went wrong, when something did
};

CrashTrialResult RunCrashTrial(const CrashTrial& trial);

}  // namespace store_trials
