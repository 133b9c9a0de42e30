#include "calc/keystroke.h"

#include "utf8.h"

namespace calc {

KeyDecision decideKeystroke(char32_t key, int tag, std::string_view text,
                            char32_t separator) noexcept {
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
        case U'.': {
            const detail::Utf8Char sep(separator);
            if (text.find(sep.view()) != std::string_view::npos) return {0, Control::none};
            return {sep.codePoint(), Control::none};
        }
        default:
            return {key, Control::none};
    }
}

}  // namespace calc
