// libFuzzer target over the keystroke decision: a field's text split at its selection, a text
// typed into it in one go, the field's Tag and the separator.
//
// Input layout: byte 0 holds the Tag (bits 0-2: Tag = value - 1, so -1 to 6) and the separator
// (bits 3-4: ",", ".", U+066B, or the code point in the next three bytes, any value); the rest
// is before, selected, after and the typed text, split at the first three "\n" (the typed text
// keeps any further ones).
//
// Checks, each against a model written here and not against the core's own helpers:
// - the UTF-8 decoder against the table of well-formed byte sequences, on every typed text;
// - decideKeystroke against the rules: 13 moves the focus along Edit1 -> Edit2 -> Edit3 ->
//   Button1 by Tag and stays 13, "." and "," become the separator or are swallowed when the
//   whole text holds it, every other character passes; both forms of decideKeystroke agree;
// - decideTyping against typing its characters one at a time into a field that inserts each
//   character not swallowed at its caret, in place of the selection.
// A failure is a crash, a sanitizer report or a broken invariant (abort with the reason on
// stderr).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "calc/keystroke.h"
#include "fuzz_input.h"
#include "utf8.h"

namespace {

using fuzz::check;

// The well-formed UTF-8 sequences, lead byte by lead byte: how many bytes, and the range of the
// second byte (the others are 80..BF).
struct Form {
    unsigned char first;
    unsigned char last;
    std::size_t length;
    unsigned char secondLow;
    unsigned char secondHigh;
};
constexpr Form kForms[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};
constexpr unsigned char kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};

// The code point at `at` and its length in bytes; a byte that starts no well-formed sequence is
// U+FFFD of length 1.
char32_t decodeByTable(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    length = 1;
    if (byte(0) < 0x80) return byte(0);
    for (const Form& f : kForms) {
        if (byte(0) < f.first || byte(0) > f.last) continue;
        if (text.size() - at < f.length) return U'\uFFFD';
        if (byte(1) < f.secondLow || byte(1) > f.secondHigh) return U'\uFFFD';
        char32_t c = byte(0) & kLeadMask[f.length];
        for (std::size_t k = 1; k < f.length; ++k) {
            if (k > 1 && (byte(k) < 0x80 || byte(k) > 0xBF)) return U'\uFFFD';
            c = c << 6 | (byte(k) & 0x3F);
        }
        length = f.length;
        return c;
    }
    return U'\uFFFD';
}

// The separator as the decision types it: one that has no UTF-8 form stands for ".".
char32_t typedSeparator(char32_t separator) {
    return (separator >= 0xD800 && separator <= 0xDFFF) || separator > 0x10FFFF ? U'.' : separator;
}

void checkDecoder(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 0;
        const char32_t expected = decodeByTable(text, at, length);
        std::size_t moved = at;
        const char32_t got = calc::detail::nextCodePoint(text, moved);
        check(got == expected && moved == at + length, "nextCodePoint", text.substr(at, 4));
        at += length;
    }
}

calc::KeyDecision expectedDecision(char32_t key, int tag, calc::SeparatorInText holds,
                                   char32_t separator) {
    if (key == 13) {
        const calc::Control chain[] = {calc::Control::Edit2, calc::Control::Edit3,
                                       calc::Control::Button1};
        return {key, tag >= 1 && tag <= 3 ? chain[tag - 1] : calc::Control::none};
    }
    if (key == U',' || key == U'.') {
        return {holds == calc::SeparatorInText::yes ? 0 : typedSeparator(separator),
                calc::Control::none};
    }
    return {key, calc::Control::none};
}

// One key at a time into the field, each decided against the field's text as it is then.
calc::TypedText typeOneByOne(std::string_view typed, int tag, std::string_view before,
                             std::string_view selected, std::string_view after,
                             char32_t separator) {
    std::string inserted;
    bool replaced = false;
    calc::TypedText out{{}, calc::Control::none};
    for (std::size_t at = 0; at < typed.size();) {
        std::size_t length = 0;
        const char32_t key = decodeByTable(typed, at, length);
        at += length;
        const std::string text = std::string(before)
                                     .append(replaced ? std::string_view(inserted) : selected)
                                     .append(after);
        const calc::KeyDecision d = calc::decideKeystroke(key, tag, text, separator);
        const calc::SeparatorInText holds = text.find(fuzz::utf8(separator)) != std::string::npos
                                                ? calc::SeparatorInText::yes
                                                : calc::SeparatorInText::no;
        check(d == expectedDecision(key, tag, holds, separator), "decideKeystroke", text);
        check(calc::decideKeystroke(key, tag, holds, separator) == d,
              "decideKeystroke without the text", text);
        if (d.focus != calc::Control::none) out.focus = d.focus;
        if (d.key == 0) continue;
        replaced = true;
        inserted += fuzz::utf8(d.key);
    }
    out.characters = inserted;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t head = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int tag = (head & 7) - 1;
    char32_t separator = 0;
    if (!fuzz::takeSeparator((head >> 3) & 3, rest, separator)) return 0;
    const auto [before, selected, after, typed] = fuzz::splitLines<4>(rest);

    checkDecoder(typed);
    const calc::TypedText got = calc::decideTyping(typed, tag, before, selected, after, separator);
    const calc::TypedText expected = typeOneByOne(typed, tag, before, selected, after, separator);
    check(got.characters == expected.characters, "decideTyping's characters", typed);
    check(got.focus == expected.focus, "decideTyping's focus", typed);
    return 0;
}
