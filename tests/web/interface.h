#pragma once

// Small helpers over the C interface for the checks: texts in, texts out.

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "poezdka_web.h"

namespace web {

// Writes the texts one after another into the module's text area; false if it cannot grow.
inline bool putTexts(std::initializer_list<std::string_view> texts) {
    std::size_t total = 0;
    for (std::string_view t : texts) total += t.size();
    char* area = poezdka_text_area(static_cast<uint32_t>(total));
    if (area == nullptr) return false;
    for (std::string_view t : texts) {
        if (!t.empty()) std::memcpy(area, t.data(), t.size());
        area += t.size();
    }
    return true;
}

inline uint32_t size32(std::string_view t) {
    return static_cast<uint32_t>(t.size());
}

inline const PoezdkaConversion& convert(std::string_view text, char32_t separator) {
    putTexts({text});
    return *poezdka_convert_text(size32(text), separator);
}

inline std::string format(double value, char32_t separator) {
    const PoezdkaFormatted& f = *poezdka_format_general(value, separator);
    return std::string(f.text, f.size);
}

inline const PoezdkaKeyDecision& decide(char32_t key, int tag, std::string_view text,
                                        char32_t separator) {
    putTexts({text});
    return *poezdka_decide_keystroke(key, tag, size32(text), separator);
}

struct Typed {
    std::string characters;
    int32_t focus;
};

// The characters that a text typed in one go leaves the field to insert, and the focus.
inline Typed typed(std::string_view text, int tag, std::string_view before,
                   std::string_view selected, std::string_view after, char32_t separator) {
    putTexts({before, selected, after, text});
    const PoezdkaTyped& t = *poezdka_decide_typing(tag, size32(before), size32(selected),
                                                   size32(after), size32(text), separator);
    return {t.size == 0 ? std::string() : std::string(t.characters, t.size), t.focus};
}

inline const PoezdkaTrip& trip(std::string_view d, std::string_view p, std::string_view c,
                               bool returnTrip, char32_t separator) {
    putTexts({d, p, c});
    return *poezdka_calculate_trip(size32(d), size32(p), size32(c), returnTrip ? 1 : 0, separator);
}

inline std::string cost(const PoezdkaTrip& t) {
    return std::string(t.cost, t.costSize);
}
inline std::string fuel(const PoezdkaTrip& t) {
    return std::string(t.fuel, t.fuelSize);
}

}  // namespace web
