/*
 * Turns the configuration text into ad units in the groups held by the class-level slots. Parse
 * cuts the text into records, walks them from the end, splits each into fields, picks the group by
 * format code and appends to it or swaps its default id. The pieces are string views into the
 * caller's text, so that text must outlive them; ids are copied when they go to a group. Groups
 * must be in the slots before Parse runs, since a record without one is passed over.
 */
#include "ads/core/ads_config_data_parser.h"

#include <cstdint>
#include <string>

#include "platform/engine/class_state.h"
#include "platform/engine/log.h"
#include "platform/engine/text.h"

namespace {

// The records' first three positions hold no ad units.
constexpr size_t kFirstReadRecord = 3;
constexpr int32_t kReplaceDefaultLoad = -1;

std::vector<std::string_view> SplitFields(std::string_view record) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = record.find(',', start);
        if (comma == std::string_view::npos) {
            // The rest after the last comma, which may be empty: "BN,2," gives "BN", "2" and "",
            // so a missing id still makes three fields.
            fields.push_back(record.substr(start));
            return fields;
        }
        fields.push_back(record.substr(start, comma - start));
        start = comma + 1;
    }
}

void LogRecordProblem(size_t index, std::string_view record, std::string_view problem) {
    engine::Log::Warning("Ad config record " + std::to_string(index + 1) + " \"" + std::string(record) +
                         "\": " + std::string(problem));
}

}  // namespace

AdsConfigDataParser::Slots& AdsConfigDataParser::GetSlots() { return engine::ClassState<Slots>::Get(); }

std::shared_ptr<AdsInstanceGroup> AdsConfigDataParser::GetAdInstanceGroup(std::string_view format) {
    Slots& slots = GetSlots();
    if (format == "BN") return slots.groupBN;
    if (format == "AO") return slots.groupAO;
    if (format == "IS") return slots.groupIS;
    if (format == "RW") return slots.groupRW;
    return nullptr;
}

std::vector<std::string_view> AdsConfigDataParser::SplitRecords(std::string_view txt) {
    std::vector<std::string_view> records;
    size_t start = 0;
    size_t i = 0;
    while (i < txt.size()) {
        const char c = txt[i];
        if (c != '|' && c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        records.push_back(txt.substr(start, i - start));
        const bool crlf = c == '\r' && i + 1 < txt.size() && txt[i + 1] == '\n';
        i += crlf ? 2 : 1;
        start = i;
    }
    // The tail goes in even when empty, so "" gives one record and "a|" gives two.
    records.push_back(txt.substr(start));
    return records;
}

int32_t AdsConfigDataParser::ParseLoad(std::string_view field) {
    // Text that is not such a number counts as 0.
    return engine::TextForm::ParseInt32(field).value_or(0);
}

DataParseResult AdsConfigDataParser::Parse(std::string_view txt) {
    DataParseResult result;
    const std::vector<std::string_view> records = SplitRecords(txt);

    // From the end back, so the fault message left is the one nearest to the start and the
    // last record of a format becomes that group's default entry.
    for (size_t index = records.size(); index-- > kFirstReadRecord;) {
        const std::string_view record = records[index];
        const std::vector<std::string_view> fields = SplitFields(record);
        if (fields.size() < 3) {
            continue;
        }
        const std::string_view format = fields[0];
        const int32_t load = ParseLoad(fields[1]);
        const std::string_view id = fields[2];

        if (id.empty()) {
            result.SetErrorMessage("Unknown ad unit id");
            LogRecordProblem(index, record, "Unknown ad unit id");
        }
        if (load == 0) {
            result.SetErrorMessage("Zero load");
            LogRecordProblem(index, record, "Zero load");
        }

        // Looked up after the checks above, so a faulty record marks the result even when its
        // format has no group.
        const std::shared_ptr<AdsInstanceGroup> group = GetAdInstanceGroup(format);
        if (!group) {
            continue;
        }
        // Needs an entry already in the group, from the caller or from a record further down the
        // text, as those are read first.
        if (load == kReplaceDefaultLoad) {
            if (!group->ReplaceDefaultId(std::string(id))) {
                LogRecordProblem(index, record, "no default entry to replace; record ignored");
            }
        } else {
            // Each Add becomes the group's highest entry: with "BN,1,x" before "BN,2,y" in the
            // text and an empty group, y goes in first as the default and x is requested first.
            group->Add(std::string(id), load, "");
        }
    }
    return result;
}
