#pragma once
// What AdsConfigDataParser::Parse reports: success, or the message of the fault it kept.

#include <string>
#include <utility>

struct DataParseResult {
    void SetErrorMessage(std::string msg) {
        message = std::move(msg);
        success = false;
    }

    bool success = true;
    std::string message;
};
