/*
 * Hands out the one shared set of notices, fetched from class state.
 */
#include "ads/core/ads_request_notices.h"

#include "platform/engine/class_state.h"

AdsRequestNotices& AdsRequestNotices::Current() { return engine::ClassState<AdsRequestNotices>::Get(); }
