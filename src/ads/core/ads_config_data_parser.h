#pragma once
// Reads the ad configuration text (records "format,load,id") into the four class-level ad
// unit groups. It only fills groups a caller has already put into the slots.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ads/core/ads_instance_group.h"
#include "ads/core/data_parse_result.h"

class AdsConfigDataParser {
public:
    // The class-level group slots, one set per run of the app. They are shared pointers
    // rather than optionals because a caller creates a group, stores it here and keeps its
    // own handle: what Parse appends must show through that handle too. Null means absent.
    struct Slots {
        std::shared_ptr<AdsInstanceGroup> groupBN;  // banner
        std::shared_ptr<AdsInstanceGroup> groupAO;  // app open
        std::shared_ptr<AdsInstanceGroup> groupIS;  // interstitial
        std::shared_ptr<AdsInstanceGroup> groupRW;  // rewarded
    };

    AdsConfigDataParser() = delete;

    static Slots& GetSlots();

    // Appends the records from the fourth one on, read from the last back, to the groups of
    // their formats. Faulty records are still stored; the result keeps the message of the
    // faulty record nearest to the start of the text.
    static DataParseResult Parse(std::string_view txt);

    // "BN", "AO", "IS" or "RW" (case-sensitive) to its slot; null for any other code.
    static std::shared_ptr<AdsInstanceGroup> GetAdInstanceGroup(std::string_view format);

    // The text cut at "|", "\r\n", "\r" and "\n"; "\r\n" is one separator. Empty records stay.
    static std::vector<std::string_view> SplitRecords(std::string_view txt);
    // The load field as a decimal int32 with optional sign and surrounding white space; any
    // other text, including a number out of range, reads as 0.
    static int32_t ParseLoad(std::string_view field);
};
