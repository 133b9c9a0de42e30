/*
 * Checks decideKeystroke, which judges one key against a field's text, and decideTyping, which
 * judges a run of characters put in at the caret or over a selection. The shared key rows are
 * written with "," and rewritten for each separator. The overload that is told whether the
 * separator is present is compared with the one that searches the text. The random test then uses
 * decideKeystroke as the reference for decideTyping, so it proves only as much as the tables that
 * pin the single keystroke.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "calc/keystroke.h"
#include "keystroke_cases.h"
#include "separators.h"
#include "utf8.h"

namespace {

using namespace rows;
using calc::Control;
using calc::decideKeystroke;
using calc::decideTyping;
using calc::KeyDecision;
using calc::TypedText;

TEST(Keystroke, DecisionsWithEachSeparator) {
    for (const SeparatorCase& sep : kSeparators) {
        for (const KeyRow& row : kKeys) {
            const std::string text = withSeparator(row.text, sep);
            // Only the text and the expected key are translated. The pressed key goes in as
            // written, so "." and "," must both come out as the separator, whichever one is in
            // force; 0 (swallowed) and 13 pass through this line unchanged.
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
    // The one "," is the very last byte, at offset 1,000,000, so a search that gave up early would
    // let the stop through as a second separator.
    const std::string longText = std::string(1'000'000, '9') + ",";
    EXPECT_EQ(decideKeystroke('.', 1, longText, U','), (KeyDecision{0, Control::none}));
    EXPECT_EQ(decideKeystroke('.', 1, longText, U'.'), (KeyDecision{'.', Control::none}));
}

TEST(Typing, TextsTypedInOneGo) {
    // before, selected and after together are the field as it stands; expected holds only the
    // characters that go in, not the field that results.
    struct Row {
        const char* typed;
        int tag;
        const char* before;
        const char* selected;
        const char* after;
        const char* expected;
        Control focus;
    };
    // The selection counts as part of the text until a first character is accepted and replaces
    // it. Over a selected "12,5" a lone "." finds the "," and is swallowed; "4.5" puts the 4 in
    // first, the old "," is gone, and the stop passes, giving "4,5". Bytes that are not valid
    // UTF-8 become one U+FFFD each, so E0 80 80 gives three.
    const Row rows[] = {
        {"4.5", 1, "12,", "", "", "45", Control::none},
        {"4.5", 1, "", "12,5", "", "4,5", Control::none},
        {".", 1, "", "12,5", "", "", Control::none},
        {".4.", 1, "", "12,5", "", "4,", Control::none},
        {"..", 2, "1", "", "2", ",", Control::none},
        {",1", 2, "1", ",", "2", "1", Control::none},
        {"7\r", 2, "", "", "", "7\r", Control::Edit3},
        {"\r\r", 1, "", "", "", "\r\r", Control::Edit2},
        {"а.б", 3, "", "", "", "а,б", Control::none},
        {"", 1, "1,", "2", "3", "", Control::none},
        {"\x80.", 1, "", "", "", "\uFFFD,", Control::none},
        {"\xD9", 1, "", "", "", "\uFFFD", Control::none},
        {"\xE0\x80\x80.", 1, "", "", "", "\uFFFD\uFFFD\uFFFD,", Control::none},
        {"\xED\xA0\x80", 1, "", "", "", "\uFFFD\uFFFD\uFFFD", Control::none},
        {"\xF0\x9F\x98\x80.", 1, "", "", "", "\U0001F600,", Control::none},
    };
    for (const Row& row : rows) {
        const TypedText got =
            decideTyping(row.typed, row.tag, row.before, row.selected, row.after, U',');
        EXPECT_EQ(got, (TypedText{row.expected, row.focus}))
            << "typed «" << row.typed << "» into «" << row.before << "[" << row.selected << "]"
            << row.after << "», Tag " << row.tag << ": got «" << got.characters << "», focus "
            << static_cast<int>(got.focus);
    }
    // A multi-byte separator is searched for by its bytes, as decideKeystroke does; two stray
    // bytes on both sides of the caret form one, but not once a character stands between them.
    EXPECT_EQ(decideTyping(".", 1, "1", "", "\u066B", U'\u066B').characters, "");
    EXPECT_EQ(decideTyping("..", 1, "", "", "", U'\u066B').characters, "\u066B");
    EXPECT_EQ(decideTyping(".", 1, "\xD9", "", "\xAB", U'\u066B').characters, "");
    EXPECT_EQ(decideTyping("7.", 1, "\xD9", "", "\xAB", U'\u066B').characters, "7\u066B");
}

// Against the decision applied one character at a time to the field as it changes, the way
// the field types a character: random texts of digits, both stops, the separator and others.
TEST(Typing, AgreesWithOneKeystrokeAfterAnother) {
    // The lone bytes D9 and AB can meet across the borders of before, selected and after, and so
    // form or break a U+066B as the field changes.
    const std::vector<std::string> pieces = {"1",      ".", ",",    "а",   "\r",
                                             "\u066B", " ", "\xD9", "\xAB"};
    const char32_t separators[] = {U',', U'.', U'\u066B'};
    std::mt19937 random(20261225);
    const auto text = [&](std::size_t most) {
        std::string t;
        const std::size_t n = random() % (most + 1);
        for (std::size_t k = 0; k < n; ++k) t += pieces[random() % pieces.size()];
        return t;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string typed = text(6);
        const std::string before = text(3);
        const std::string selected = text(2);
        const std::string after = text(3);
        const char32_t separator = separators[random() % 3];
        const int tag = static_cast<int>(random() % 5);
        std::string field = before + selected + after;
        std::string expected;
        Control focus = Control::none;
        bool replaced = false;
        for (std::size_t at = 0; at < typed.size();) {
            const char32_t key = calc::detail::nextCodePoint(typed, at);
            const KeyDecision d = decideKeystroke(key, tag, field, separator);
            // A later key with no focus of its own must not clear an earlier Enter's, so only a
            // real target overwrites it.
            if (d.focus != Control::none) focus = d.focus;
            // A swallowed key touches neither the field nor the selection, which is why this comes
            // before the replacement below.
            if (d.key == 0) continue;
            const std::string c(calc::detail::Utf8Char(d.key).view());
            expected += c;
            if (!replaced) {
                replaced = true;
                field = before + after;
            }
            // expected already ends with c, so the size of c is taken off again to get the caret.
            // With before "12" and expected "4,", the "," goes in at 2 + 2 - 1 = 3, right after
            // the 4.
            field.insert(before.size() + expected.size() - c.size(), c);
        }
        const TypedText got = decideTyping(typed, tag, before, selected, after, separator);
        ASSERT_EQ(got, (TypedText{expected, focus}))
            << "typed «" << typed << "» into «" << before << "[" << selected << "]" << after
            << "», Tag " << tag << ", separator U+" << std::hex << static_cast<unsigned>(separator);
    }
}

TEST(Typing, ALongTextInOneGo) {
    // A megabyte of stops: the first becomes the separator, every other is swallowed.
    const std::string stops(1'000'000, '.');
    EXPECT_EQ(decideTyping(stops, 1, "12", "", "", U',').characters, ",");
    const std::string digits(1'000'000, '7');
    // The only stop is the last character, so a million digits must come through unchanged and the
    // stop must still be translated after them.
    EXPECT_EQ(decideTyping(digits + ".", 1, "", "", "", U',').characters, digits + ",");
}

}  // namespace
