#pragma once
// An ordered list of banner ad unit ids with a cursor: the owner requests the id under the
// cursor, steps towards the default entry (index 0) after each failure and resets afterwards.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class AdmobIdChain {
public:
    // A one-id chain: the id is the default entry and the only one requested.
    explicit AdmobIdChain(std::string id);
    // The ids in the order given; the last one is requested first, the first one last.
    // An empty array is bad input: the chain is logged and then answers the empty id.
    explicit AdmobIdChain(std::vector<std::string> idsArray);

    // Cuts a chain text at every line feed. Nothing is trimmed or dropped, so the result is
    // never empty: "" gives one empty id, a trailing line feed a trailing empty id, and
    // CRLF line ends leave a carriage return on every id but the last.
    static std::vector<std::string> SplitIdChainText(std::string_view text);

    // The id under the cursor; the empty id if the cursor was moved outside the list.
    std::string GetId() const;
    bool IsDefault() const;
    // One step towards the default entry; stays there once reached.
    void Next();
    // Back to the id that is requested first.
    void Reset();

    int32_t currentIndex = 0;
    float reloadDelayed = 1.0f;  // seconds; the owner sets its own wait right after creation
    std::vector<std::string> ids;
};
