#pragma once
// One ad unit of an AdsInstanceGroup, with the number of loads it may still fail.

#include <cstdint>
#include <string>

struct AdsInstance {
    std::string id;
    // Each failed load takes one off, down to 0; an entry at 0 or below is skipped.
    int32_t load = 0;
    std::string name;
};
