#include "ads/core/ads_instance_group.h"

#include <algorithm>
#include <utility>

void AdsInstanceGroup::Add(std::string id, int32_t load, std::string name) {
    adInstances.push_back(AdsInstance{std::move(id), load, std::move(name)});
    ResetAsHighestInstance();
}

void AdsInstanceGroup::ResetAsHighestInstance() {
    currentIndex = static_cast<int32_t>(adInstances.size()) - 1;
}

bool AdsInstanceGroup::ReplaceDefaultId(std::string id) {
    if (adInstances.empty()) {
        return false;
    }
    adInstances.front().id = std::move(id);
    return true;
}

std::string AdsInstanceGroup::GetCurrentId() {
    if (adInstances.empty()) {
        return {};
    }
    // The cursor is a public field: pull a cursor written past the end back onto the list
    // before walking it.
    const int32_t last = static_cast<int32_t>(adInstances.size()) - 1;
    currentIndex = std::min(currentIndex, last);
    while (currentIndex >= 0 && adInstances[static_cast<size_t>(currentIndex)].load <= 0) {
        --currentIndex;
    }
    currentIndex = std::max(currentIndex, 0);
    return adInstances[static_cast<size_t>(currentIndex)].id;
}

bool AdsInstanceGroup::IsDefaultIndex() const { return currentIndex == 0; }

void AdsInstanceGroup::OnLoadFailed() {
    // Without an entry under the cursor there is nothing to spend; an empty group keeps -1.
    if (!CursorOnEntry()) {
        return;
    }
    AdsInstance& entry = adInstances[static_cast<size_t>(currentIndex)];
    if (entry.load >= 1) {
        --entry.load;
    }
    currentIndex = std::max(currentIndex - 1, 0);
}

void AdsInstanceGroup::OnLoadSucceeded() { ResetAsHighestInstance(); }

std::string AdsInstanceGroup::GetCurrentName() const {
    if (!CursorOnEntry()) {
        return {};
    }
    return adInstances[static_cast<size_t>(currentIndex)].name;
}

bool AdsInstanceGroup::CursorOnEntry() const {
    return currentIndex >= 0 && static_cast<size_t>(currentIndex) < adInstances.size();
}
