#pragma once
// A tutorial's progress as the template's save system keeps it.

#include <cstdint>

struct TutorialBaseSave {
    bool isActive = false;
    bool isFinished = false;
    int32_t progress = 0;

    // The template's save objects flush before a save; this record has nothing to flush.
    void Flush() {}
};
