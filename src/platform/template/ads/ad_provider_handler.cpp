/*
 * Sets the initialised flag before reporting, because the manager ignores reports from
 * uninitialised handlers.
 */
#include "platform/template/ads/ad_provider_handler.h"

#include "platform/template/ads/ads_manager.h"

namespace tmpl {

void AdProviderHandler::OnProviderInitialised() {
    isInitialised_ = true;
    AdsManager::OnProviderInitialised(providerType_);
}

}  // namespace tmpl
