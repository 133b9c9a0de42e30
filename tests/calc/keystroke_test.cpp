#include <gtest/gtest.h>

#include <string>

#include "calc/keystroke.h"
#include "keystroke_cases.h"
#include "separators.h"

namespace {

using namespace rows;
using calc::Control;
using calc::decideKeystroke;
using calc::KeyDecision;

TEST(Keystroke, DecisionsWithEachSeparator) {
    for (const SeparatorCase& sep : kSeparators) {
        for (const KeyRow& row : kKeys) {
            const std::string text = withSeparator(row.text, sep);
            const char32_t expectedKey = row.keyOut == ',' ? sep.separator : row.keyOut;
            EXPECT_EQ(decideKeystroke(row.key, row.tag, text, sep.separator),
                      (KeyDecision{expectedKey, row.focus}))
                << "key " << static_cast<unsigned>(row.key) << ", Tag " << row.tag << ", text «"
                << text << "», separator " << sep.name;
        }
    }
}

TEST(Keystroke, ToldWhetherTheTextHoldsTheSeparatorDecidesAsFromTheText) {
    for (const SeparatorCase& sep : kSeparators) {
        for (const KeyRow& row : kKeys) {
            const std::string text = withSeparator(row.text, sep);
            const bool holds = text.find(sep.utf8) != std::string::npos;
            const auto told = holds ? calc::SeparatorInText::yes : calc::SeparatorInText::no;
            EXPECT_EQ(decideKeystroke(row.key, row.tag, told, sep.separator),
                      decideKeystroke(row.key, row.tag, text, sep.separator))
                << "key " << static_cast<unsigned>(row.key) << ", Tag " << row.tag << ", text «"
                << text << "» (separator " << (holds ? "in it" : "not in it") << "), separator "
                << sep.name;
        }
    }
}

TEST(Keystroke, LooksOnlyForTheSeparatorInForce) {
    // The regional settings changed from "," to "." while the field holds the old one.
    EXPECT_EQ(decideKeystroke('.', 1, "12,5", U'.'), (KeyDecision{'.', Control::none}));
    EXPECT_EQ(decideKeystroke(',', 1, "12,5", U'.'), (KeyDecision{'.', Control::none}));
    EXPECT_EQ(decideKeystroke(',', 1, "12.5", U'.'), (KeyDecision{0, Control::none}));
    // A multi-byte separator is found as a whole character, not by its bytes.
    EXPECT_EQ(decideKeystroke('.', 1, "\xD9", U'\u066B'), (KeyDecision{U'\u066B', Control::none}));
    EXPECT_EQ(decideKeystroke('.', 1, "1\u066B5", U'\u066B'), (KeyDecision{0, Control::none}));
}

TEST(Keystroke, SearchesTheWholeTextWhateverItsLength) {
    const std::string longText = std::string(1'000'000, '9') + ",";
    EXPECT_EQ(decideKeystroke('.', 1, longText, U','), (KeyDecision{0, Control::none}));
    EXPECT_EQ(decideKeystroke('.', 1, longText, U'.'), (KeyDecision{'.', Control::none}));
}

}  // namespace
