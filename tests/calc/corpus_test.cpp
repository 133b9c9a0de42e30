// The parse-number-fxx corpus (tests/data/parse-number-fxx): 41,232 decimal strings that no one
// here wrote, each with its correctly rounded double. Every string is read with "." as separator
// and checked against an outcome worked out from the grammar and the value rules alone:
//   - a string the grammar rejects, or whose exponent the 500 stop cuts short, is not a number;
//   - X - F <= -5120 or N = 0 gives +0 exactly;
//   - a value beyond the largest extended value is not a number;
//   - otherwise the double must be the corpus's or one unit in the last place away (the value
//     is rounded twice: to extended, then to double), where the unit above the largest finite
//     double is the overflow.
// The same strings with "," and with U+066B in place of "." must give the same outcomes.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "calc/exceptions.h"
#include "calc/number_text.h"

namespace {

using calc::ConversionStatus;

constexpr std::uint64_t kInfinityBits = 0x7FF0000000000000;

struct CorpusLine {
    std::size_t number;  // 1-based line of the TSV
    std::uint64_t bits;  // the correctly rounded double
    std::string text;
};

std::vector<CorpusLine> readCorpus() {
    std::ifstream in(POEZDKA_TEST_DATA "/parse-number-fxx/parse-number-fxx-sample.tsv");
    std::vector<CorpusLine> lines;
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab != 16) {
            ADD_FAILURE() << "malformed corpus line " << lines.size() + 1 << ": " << line;
            continue;
        }
        lines.push_back({lines.size() + 1, std::stoull(line.substr(0, tab), nullptr, 16),
                         line.substr(tab + 1)});
    }
    return lines;
}

// Why a string is not a number, or none.
enum class Rejection { none, syntax, exponentCutShort, beyondExtended };

const char* describe(Rejection r) {
    switch (r) {
        case Rejection::none:
            return "accepted";
        case Rejection::syntax:
            return "outside the grammar";
        case Rejection::exponentCutShort:
            return "exponent digit left over by the 500 stop";
        case Rejection::beyondExtended:
            return "beyond the extended range";
    }
    return "?";
}

// What a string must give: a rejection, or a double (kInfinityBits standing for the overflow)
// to be met exactly or, when oneUnitAllowed, within one unit in the last place.
struct Expected {
    Rejection rejection = Rejection::none;
    std::uint64_t bits = 0;
    bool oneUnitAllowed = true;
    bool eitherOverflowOrNotANumber = false;  // the value lies at the extended limit itself
};

// A limit given by its leading significant digits and decimal exponent: digits[0].digits[1..] ×
// 10^exponent.
struct Limit {
    std::string_view digits;
    long long exponent;
};
// The largest finite extended value, 1.18973149535723176502... × 10^4932.
constexpr Limit kExtendedMax{"118973149535723", 4932};
// Where a double rounds up to the overflow: (2 - 2^-53) × 2^1023 = 1.79769313486231580793... ×
// 10^308.
constexpr Limit kDoubleOverflow{"179769313486231", 308};

enum class Against { below, near, above };

// Compares digits[0].digits[1..] × 10^exponent (digits without leading zero) with a limit;
// near means the first 15 digits agree, where rounding decides.
Against compareWith(std::string_view digits, long long exponent, Limit limit) {
    if (exponent != limit.exponent)
        return exponent < limit.exponent ? Against::below : Against::above;
    std::string lead(digits.substr(0, limit.digits.size()));
    lead.resize(limit.digits.size(), '0');
    if (lead == limit.digits) return Against::near;
    return lead < limit.digits ? Against::below : Against::above;
}

// Works out the outcome of a string read with "." from the rules, written apart from the core:
// the mantissa is everything before the first "E"/"e" and must be digits with at most one ".",
// not empty; the exponent is an optional sign and digits, taken while the value is below 500.
Expected expectedOutcome(std::string_view text, std::uint64_t corpusBits) {
    Expected e;
    const auto ePos = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, ePos);
    std::string_view exponentText =
        ePos == std::string_view::npos ? std::string_view{} : text.substr(ePos + 1);

    std::string significant;  // the digits of N without leading zeros
    long long fractionDigits = 0;
    bool seenPoint = false;
    for (const char c : mantissa) {
        if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else if (c >= '0' && c <= '9') {
            if (seenPoint) ++fractionDigits;
            if (!significant.empty() || c != '0') significant += c;
        } else {
            e.rejection = Rejection::syntax;
            return e;
        }
    }
    if (mantissa.empty()) {
        e.rejection = Rejection::syntax;
        return e;
    }

    bool negativeExponent = false;
    if (!exponentText.empty() && (exponentText[0] == '+' || exponentText[0] == '-')) {
        negativeExponent = exponentText[0] == '-';
        exponentText.remove_prefix(1);
    }
    long long exponent = 0;
    std::size_t taken = 0;
    for (; taken < exponentText.size() && exponent < 500; ++taken) {
        const char c = exponentText[taken];
        if (c < '0' || c > '9') break;
        exponent = exponent * 10 + (c - '0');
    }
    if (taken != exponentText.size()) {
        const char c = exponentText[taken];
        e.rejection = c >= '0' && c <= '9' ? Rejection::exponentCutShort : Rejection::syntax;
        return e;
    }
    if (negativeExponent) exponent = -exponent;

    const long long power = exponent - fractionDigits;
    if (significant.empty() || power <= -5120) {
        e.bits = 0;
        e.oneUnitAllowed = false;
        return e;
    }
    const auto n = static_cast<long long>(significant.size());
    // N itself must fit the extended format before it is scaled.
    if (compareWith(significant, n - 1, kExtendedMax) == Against::above) {
        e.rejection = Rejection::beyondExtended;
        return e;
    }
    e.bits = corpusBits;
    if (corpusBits == kInfinityBits) {
        // The largest finite double, one unit below, only where the value lies at the limit.
        e.oneUnitAllowed =
            compareWith(significant, n - 1 + power, kDoubleOverflow) == Against::near;
        switch (compareWith(significant, n - 1 + power, kExtendedMax)) {
            case Against::below:
                break;
            case Against::near:
                e.eitherOverflowOrNotANumber = true;
                break;
            case Against::above:
                e.rejection = Rejection::beyondExtended;
                break;
        }
    }
    return e;
}

// What the core gave: a rejection, or the bits of the double (kInfinityBits for the overflow).
struct Got {
    bool notANumber = false;
    std::uint64_t bits = 0;
    friend bool operator==(const Got&, const Got&) = default;
};

std::string show(const Got& g) {
    if (g.notANumber) return "EConvertError";
    if (g.bits == kInfinityBits) return "EOverflow";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%016llX", static_cast<unsigned long long>(g.bits));
    return buffer;
}

std::string show(const Expected& e) {
    if (e.eitherOverflowOrNotANumber) return "EOverflow or EConvertError";
    if (e.rejection != Rejection::none) {
        return std::string("EConvertError (") + describe(e.rejection) + ")";
    }
    return show(Got{false, e.bits}) + (e.oneUnitAllowed ? " (or one unit away)" : " exactly");
}

// Reads text with TextToNumber and checks that convertText reports the same.
Got convert(const std::string& text, char32_t separator) {
    Got got;
    try {
        got.bits = std::bit_cast<std::uint64_t>(calc::TextToNumber(text, separator));
    } catch (const calc::EConvertError& error) {
        got.notANumber = true;
        EXPECT_EQ(error.message(), "'" + text + "' is not a valid floating point value");
    } catch (const calc::EOverflow& error) {
        got.bits = kInfinityBits;
        EXPECT_EQ(error.message(), "Floating point overflow");
    }
    const calc::Conversion c = calc::convertText(text, separator);
    const Got reported{c.status == ConversionStatus::notANumber,
                       c.status == ConversionStatus::overflow ? kInfinityBits
                       : c.status == ConversionStatus::ok ? std::bit_cast<std::uint64_t>(c.value)
                                                          : 0};
    EXPECT_EQ(show(reported), show(got)) << "convertText and TextToNumber differ on " << text;
    return got;
}

std::uint64_t distance(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : b - a;
}

std::string clip(std::string_view text) {
    return text.size() <= 60 ? std::string(text)
                             : std::string(text.substr(0, 57)) + "... (" +
                                   std::to_string(text.size()) + " characters)";
}

std::string withSeparator(std::string text, std::string_view separator) {
    std::string out;
    for (const char c : text) {
        if (c == '.') {
            out += separator;
        } else {
            out += c;
        }
    }
    return out;
}

class Corpus : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lines_ = new std::vector<CorpusLine>(readCorpus()); }
    static void TearDownTestSuite() {
        delete lines_;
        lines_ = nullptr;
    }
    static const std::vector<CorpusLine>& lines() { return *lines_; }

private:
    static inline std::vector<CorpusLine>* lines_ = nullptr;
};

TEST_F(Corpus, IsComplete) {
    // A missing or cut file must not pass as an empty corpus.
    ASSERT_EQ(lines().size(), 41232u);
    EXPECT_EQ(lines().front().text, "0");
}

TEST_F(Corpus, FullStopGivesTheCorrectlyRoundedDoubleOrOneUnitAway) {
    ASSERT_FALSE(lines().empty());
    std::size_t exact = 0, oneUnit = 0, overflow = 0, wrong = 0;
    std::map<Rejection, std::vector<std::string>> rejected;
    std::vector<std::string> oneUnitTexts;
    for (const CorpusLine& line : lines()) {
        const Expected expected = expectedOutcome(line.text, line.bits);
        const Got got = convert(line.text, U'.');
        bool right = false;
        if (expected.eitherOverflowOrNotANumber) {
            right = got.notANumber || got.bits == kInfinityBits;
        } else if (expected.rejection != Rejection::none) {
            right = got.notANumber;
        } else if (!got.notANumber) {
            const std::uint64_t off = distance(got.bits, expected.bits);
            right = off == 0 || (off == 1 && expected.oneUnitAllowed);
            if (right && off == 1) {
                ++oneUnit;
                oneUnitTexts.push_back(clip(line.text) + " -> " + show(got) + ", nearest " +
                                       show(Got{false, expected.bits}));
            }
            if (right && off == 0) ++exact;
        }
        if (!right) {
            if (++wrong <= 50) {
                ADD_FAILURE() << "line " << line.number << ": \"" << clip(line.text)
                              << "\"\n  expected " << show(expected) << "\n  got      "
                              << show(got);
            }
            continue;
        }
        if (got.notANumber) rejected[expected.rejection].push_back(clip(line.text));
        if (!got.notANumber && got.bits == kInfinityBits) ++overflow;
    }
    EXPECT_EQ(wrong, 0u) << "strings with a wrong outcome";

    std::cout << "corpus with \".\": " << lines().size() << " strings; " << exact
              << " give the correctly rounded double (" << overflow << " of them the overflow), "
              << oneUnit << " a neighbour one unit away\n";
    for (const std::string& t : oneUnitTexts) std::cout << "  one unit away: " << t << '\n';
    for (const Rejection kind :
         {Rejection::syntax, Rejection::exponentCutShort, Rejection::beyondExtended}) {
        const std::vector<std::string>& texts = rejected[kind];
        std::cout << "not a number, " << describe(kind) << ": " << texts.size() << '\n';
        for (const std::string& t : texts) std::cout << "  " << t << '\n';
    }
}

// A sign and blanks around the string change nothing but the sign.
TEST_F(Corpus, SignAndBlanksGiveTheNegatedOutcome) {
    ASSERT_FALSE(lines().empty());
    constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
    std::size_t differ = 0;
    for (const CorpusLine& line : lines()) {
        Got expected = convert(line.text, U'.');
        if (!expected.notANumber && expected.bits != kInfinityBits) expected.bits ^= kSignBit;
        const std::string text = "  -" + line.text + " ";
        const Got got = convert(text, U'.');
        if (got != expected && ++differ <= 50) {
            ADD_FAILURE() << "line " << line.number << ": \"" << clip(text) << "\"\n  expected "
                          << show(expected) << "\n  got      " << show(got);
        }
    }
    EXPECT_EQ(differ, 0u);
}

struct OtherSeparator {
    const char* name;
    char32_t separator;
    std::string_view utf8;

    // GoogleTest prints a parameter in its test's description; without this it would print
    // the struct's raw bytes, padding included.
    friend void PrintTo(const OtherSeparator& p, std::ostream* out) { *out << p.name; }
};

class CorpusWithSeparator : public Corpus, public ::testing::WithParamInterface<OtherSeparator> {};

TEST_P(CorpusWithSeparator, GivesTheSameOutcomeAsWithFullStop) {
    ASSERT_FALSE(lines().empty());
    const OtherSeparator& p = GetParam();
    std::size_t differ = 0;
    for (const CorpusLine& line : lines()) {
        const Got withFullStop = convert(line.text, U'.');
        const std::string text = withSeparator(line.text, p.utf8);
        const Got got = convert(text, p.separator);
        if (got != withFullStop && ++differ <= 50) {
            ADD_FAILURE() << "line " << line.number << ": \"" << clip(text) << "\" with " << p.name
                          << "\n  expected " << show(withFullStop) << " (as with \".\")"
                          << "\n  got      " << show(got);
        }
        // The full stop is no separator now.
        if (line.text.find('.') != std::string::npos) {
            EXPECT_TRUE(convert(line.text, p.separator).notANumber) << line.text;
        }
    }
    EXPECT_EQ(differ, 0u);
}

INSTANTIATE_TEST_SUITE_P(Separators, CorpusWithSeparator,
                         ::testing::Values(OtherSeparator{"comma", U',', ","},
                                           OtherSeparator{"arabic", U'\u066B', "\u066B"}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
