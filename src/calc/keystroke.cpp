/*
 * Turns a typed key into the character to insert and the control to focus next; key 0 means
 * nothing is inserted. Single keys and whole strings follow the same rule, decide(), and differ in
 * how they tell whether the text already holds a separator. For a string that answer can change as
 * characters go in, so the loop carries it from one to the next.
 */
#include "calc/keystroke.h"

#include "utf8.h"

namespace calc {

namespace {

// holdsSeparator() is asked only for a key that needs the answer.
template <class HoldsSeparator>
KeyDecision decide(char32_t key, int tag, char32_t separator, HoldsSeparator holdsSeparator) {
    switch (key) {
        case 13:
            switch (tag) {
                case 1:
                    return {key, Control::Edit2};
                case 2:
                    return {key, Control::Edit3};
                case 3:
                    return {key, Control::Button1};
                default:
                    return {key, Control::none};
            }
        case U',':
        case U'.':
            if (holdsSeparator()) return {0, Control::none};
            // A comma and a point both become the set separator: with ',' a typed '.' gives ','.
            // Utf8Char applies the same '.' fallback here as in the search for a separator.
            return {detail::Utf8Char(separator).codePoint(), Control::none};
        default:
            return {key, Control::none};
    }
}

bool holds(std::string_view text, const detail::Utf8Char& sep) noexcept {
    return text.find(sep.view()) != std::string_view::npos;
}

}  // namespace

KeyDecision decideKeystroke(char32_t key, int tag, std::string_view text,
                            char32_t separator) noexcept {
    return decide(key, tag, separator, [&] { return holds(text, detail::Utf8Char(separator)); });
}

KeyDecision decideKeystroke(char32_t key, int tag, SeparatorInText separatorInText,
                            char32_t separator) noexcept {
    return decide(key, tag, separator, [&] { return separatorInText == SeparatorInText::yes; });
}

TypedText decideTyping(std::string_view typed, int tag, std::string_view before,
                       std::string_view selected, std::string_view after, char32_t separator) {
    const detail::Utf8Char sep(separator);
    std::string text(before);
    text.append(selected).append(after);
    // What the next character sees, kept up to date as characters go in. Once a character
    // stands between before and after, no separator reaches across from one to the other.
    bool holdsSeparator = holds(text, sep);
    const bool keptHolds = holds(before, sep) || holds(after, sep);
    bool inserted = false;
    TypedText out{{}, Control::none};
    out.characters.reserve(typed.size());
    for (std::size_t at = 0; at < typed.size();) {
        const char32_t key = detail::nextCodePoint(typed, at);
        const KeyDecision d = decide(key, tag, separator, [&] { return holdsSeparator; });
        if (d.focus != Control::none) out.focus = d.focus;
        // A dropped key leaves the selection in place, so a separator inside it still counts for
        // the next key.
        if (d.key == 0) continue;
        const detail::Utf8Char c(d.key);
        out.characters.append(c.view());
        if (!inserted) {
            inserted = true;
            // The first character put in replaces the selection. With before "1", selected ",5"
            // and separator ',', typing "2," gives "2,", but typing ",2" gives "2".
            holdsSeparator = keptHolds;
        }
        holdsSeparator = holdsSeparator || c.codePoint() == sep.codePoint();
    }
    return out;
}

}  // namespace calc
