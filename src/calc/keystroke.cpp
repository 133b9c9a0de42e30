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
            return {detail::Utf8Char(separator).codePoint(), Control::none};
        default:
            return {key, Control::none};
    }
}

}  // namespace

KeyDecision decideKeystroke(char32_t key, int tag, std::string_view text,
                            char32_t separator) noexcept {
    return decide(key, tag, separator, [&] {
        return text.find(detail::Utf8Char(separator).view()) != std::string_view::npos;
    });
}

KeyDecision decideKeystroke(char32_t key, int tag, SeparatorInText separatorInText,
                            char32_t separator) noexcept {
    return decide(key, tag, separator, [&] { return separatorInText == SeparatorInText::yes; });
}

}  // namespace calc
