#include "sim/trace/valid_utf8.h"

#include <cstddef>

namespace sim {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Sequence {
    size_t length;  // bytes taken
    bool valid;     // false: the bytes taken are one bad sequence, shown as one U+FFFD
};

// The sequence at the start of `text`. A bad one takes its lead byte and the continuation bytes
// that could still have belonged to it, so a sequence cut short is one replacement, not several.
Sequence Next(std::string_view text) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {1, true};
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return {1, false};
    }
    for (size_t i = 1; i < length; ++i) {
        if (i >= text.size()) return {i, false};
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return {i, false};
    }
    return {length, true};
}

}  // namespace

std::string ValidUtf8(std::string_view text) {
    std::string out;
    size_t done = 0;  // bytes of `text` already copied or replaced
    size_t i = 0;
    while (i < text.size()) {
        const Sequence next = Next(text.substr(i));
        if (!next.valid) {
            out.append(text.substr(done, i - done));
            out.append(kReplacement);
            done = i + next.length;
        }
        i += next.length;
    }
    if (done == 0) return std::string(text);
    out.append(text.substr(done));
    return out;
}

}  // namespace sim
