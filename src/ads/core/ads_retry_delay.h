#pragma once
// The back-off both ad managers use: after the n-th consecutive failed load (n counted after
// the increment) the next load waits 2^n seconds, computed in double, narrowed to float and
// clamped to 2..128 real seconds.

#include <cstdint>

float AdsRetryDelay(int32_t attempt);
