#pragma once
// The ad units of one ad format with a cursor: the highest entry is requested first, entry 0
// is the default, and each entry is skipped once its load count is spent.

#include <cstdint>
#include <string>
#include <vector>

#include "ads/core/ads_instance.h"

class AdsInstanceGroup {
public:
    // Appends the entry and moves the cursor onto it.
    void Add(std::string id, int32_t load, std::string name);
    void ResetAsHighestInstance();
    // Entry 0 takes the id and keeps its load and name. Returns false, changing nothing,
    // when the group has no entry 0 yet.
    bool ReplaceDefaultId(std::string id);
    // Moves the cursor down past spent entries (stopping at entry 0) and returns the id
    // under it. An empty group answers the empty id and keeps its cursor at -1.
    std::string GetCurrentId();
    bool IsDefaultIndex() const;
    // Spends one load of the entry under the cursor and steps down; at entry 0 the cursor stays.
    void OnLoadFailed();
    void OnLoadSucceeded();
    // The name of the entry under the cursor; the empty string without one.
    std::string GetCurrentName() const;

    std::string type;
    std::vector<AdsInstance> adInstances;
    int32_t currentIndex = -1;  // -1 while the group is empty

private:
    bool CursorOnEntry() const;
};
