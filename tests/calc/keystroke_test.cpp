#include <gtest/gtest.h>

#include <string>

#include "calc/keystroke.h"
#include "separators.h"

namespace {

using calc::Control;
using calc::decideKeystroke;
using calc::KeyDecision;

struct KeyRow {
    char32_t key;
    int tag;
    const char* text;  // the field's whole text, with "," as separator
    char32_t keyOut;   // ',' stands for the separator in force
    Control focus;
};

const KeyRow kKeys[] = {
    // Enter walks the chain by Tag and stays a carriage return.
    {13, 1, "120", 13, Control::Edit2},
    {13, 2, "", 13, Control::Edit3},
    {13, 3, "8", 13, Control::Button1},
    {13, 0, "", 13, Control::none},
    {13, 4, "", 13, Control::none},
    {13, -1, "", 13, Control::none},
    {10, 1, "", 10, Control::none},  // a line feed is not Enter
    // Both "." and "," type the separator, once per text.
    {'.', 2, "", ',', Control::none},
    {',', 2, "", ',', Control::none},
    {'.', 2, "45", ',', Control::none},
    {'.', 2, "12,5", 0, Control::none},
    {',', 2, "12,5", 0, Control::none},
    {',', 1, ",", 0, Control::none},
    {'.', 3, "1,2,3", 0, Control::none},
    {'.', 3, "12", ',', Control::none},  // after the separator was deleted
    // Everything else passes unchanged: no digit filter.
    {'7', 2, "4,5", '7', Control::none},
    {U'а', 1, "", U'а', Control::none},
    {'-', 1, "", '-', Control::none},
    {' ', 1, "", ' ', Control::none},
    {8, 1, "1,2", 8, Control::none},
    {3, 1, "", 3, Control::none},
    {22, 1, "", 22, Control::none},
    {24, 1, "", 24, Control::none},
    {27, 1, "", 27, Control::none},
    {U'\u066B', 1, "", U'\u066B', Control::none},
};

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
