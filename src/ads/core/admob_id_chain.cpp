#include "ads/core/admob_id_chain.h"

#include <algorithm>
#include <utility>

#include "platform/engine/log.h"

namespace {

int32_t LastIndex(const std::vector<std::string>& ids) {
    // An empty list keeps the cursor on 0 rather than -1, so the cursor never goes negative.
    return std::max<int32_t>(static_cast<int32_t>(ids.size()) - 1, 0);
}

}  // namespace

AdmobIdChain::AdmobIdChain(std::string id) : currentIndex(0), ids{std::move(id)} {}

AdmobIdChain::AdmobIdChain(std::vector<std::string> idsArray) : ids(std::move(idsArray)) {
    if (ids.empty()) {
        engine::Log::Warning("AdmobIdChain created without ids; it will request the empty id");
    }
    currentIndex = LastIndex(ids);
}

std::vector<std::string> AdmobIdChain::SplitIdChainText(std::string_view text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t lineFeed = text.find('\n', start);
        if (lineFeed == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, lineFeed - start));
        start = lineFeed + 1;
    }
}

std::string AdmobIdChain::GetId() const {
    // currentIndex is a public field; a cursor written out of range must not read past the list.
    if (currentIndex < 0 || static_cast<size_t>(currentIndex) >= ids.size()) {
        return {};
    }
    return ids[static_cast<size_t>(currentIndex)];
}

bool AdmobIdChain::IsDefault() const { return currentIndex == 0; }

void AdmobIdChain::Next() { currentIndex = std::max(currentIndex - 1, 0); }

void AdmobIdChain::Reset() { currentIndex = LastIndex(ids); }
