/*
 * Doubles the wait per failure: attempt 3 gives 8 seconds, attempt 0 gives 2, attempt 9 gives 128.
 */
#include "ads/core/ads_retry_delay.h"

#include <algorithm>
#include <cmath>

float AdsRetryDelay(int32_t attempt) {
    const auto seconds = static_cast<float>(std::pow(2.0, static_cast<double>(attempt)));
    return std::clamp(seconds, 2.0f, 128.0f);
}
