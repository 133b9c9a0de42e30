// The core's test tables through the C interface of the web edition, as one program that runs
// both natively and as WebAssembly under node's WASI (no exceptions, no test framework there).
// Prints every failing row with its input, the expected and the obtained answer; exit code 1
// when any row fails.
//   core_tables               -> checks every table, prints the count of rows
//   core_tables --trip-rows   -> prints the trip rows as TSV (for the page's browser test)

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "interface.h"
#include "keystroke_cases.h"
#include "long_input_cases.h"
#include "number_text_cases.h"
#include "separators.h"
#include "trip_cases.h"

namespace {

using namespace rows;

// Runs tables of inputs and expected answers through the web interface's functions for formatting,
// conversion, single keys, typed text and whole trips. Most tables are repeated for each decimal
// separator: the rows are written with a comma, and withSeparator() adapts inputs and expected
// texts alike. Each comparison ends in check(), which updates these two counters and prints
// failures without stopping, so one run reports all failing rows. main() turns the counters into
// the summary line and the exit code, so a comparison made outside check() would not affect the
// result.
int checked = 0;
int failed = 0;

// The caller builds the message before the call, so it is put together for passing rows too. Long
// inputs should therefore go through shown() first.
void check(bool ok, const std::string& what) {
    ++checked;
    if (ok) return;
    ++failed;
    std::printf("FAIL %s\n", what.c_str());
}

// Gives the exact bit pattern as 16 hex digits, for example 3FF0000000000000 for 1.0. Comparing
// these strings is stricter than ==, since 0.0 and -0.0 differ.
std::string bits(double d) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016" PRIX64, std::bit_cast<std::uint64_t>(d));
    return buf;
}

// A text for the report, shortened when it is long.
std::string shown(std::string_view text) {
    // Lengths are in bytes, so a Cyrillic letter counts as two. A text of 80 bytes is printed
    // whole; one of 81 is cut to its first 40 bytes, followed by the full size.
    if (text.size() <= 80) return "«" + std::string(text) + "»";
    return "«" + std::string(text.substr(0, 40)) + "…» (" + std::to_string(text.size()) + " bytes)";
}

// Encodes code points up to U+FFFF in one to three bytes; there is no four-byte form, so table
// keys must stay within that range. U+066B, for instance, takes the two-byte branch and becomes D9
// AB. Zero gives a string of one null byte, not an empty one.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Takes the plain integer that the C interface returns, so a value outside the three known ones is
// possible and is reported as "?".
const char* statusName(int32_t status) {
    switch (status) {
        case POEZDKA_NUMBER:
            return "a number";
        case POEZDKA_NOT_A_NUMBER:
            return "not a number";
        case POEZDKA_TOO_LARGE:
            return "overflow";
    }
    return "?";
}

// The sentences are fetched only for the outcome that has them; a rejection shows its focus
// instead.
std::string outcomeName(const PoezdkaTrip& t) {
    switch (t.outcome) {
        case POEZDKA_SENTENCES:
            return "sentences «" + web::cost(t) + "» «" + web::fuel(t) + "»";
        case POEZDKA_REJECTED:
            return "rejected, focus " + std::to_string(t.focus);
        case POEZDKA_OVERFLOW:
            return "overflow";
    }
    return "?";
}

void formatTable() {
    for (const SeparatorCase& sep : kSeparators) {
        for (const FormatRow& row : kFormatRows) {
            const std::string expected = withSeparator(row.text, sep);
            // The number itself is the same for all separators; only the expected text changes
            // with the separator passed in.
            const std::string got = web::format(row.value, sep.separator);
            check(got == expected, "format " + bits(row.value) + " with " + std::string(sep.name) +
                                       ": expected «" + expected + "», got «" + got + "»");
        }
    }
}

void conversionTables() {
    for (const SeparatorCase& sep : kSeparators) {
        for (const AcceptedRow& row : kAccepted) {
            const std::string text = withSeparator(row.text, sep);
            const PoezdkaConversion c = web::convert(text, sep.separator);
            // The value is compared bit by bit, so a result off by the last binary digit fails, as
            // does a zero of the wrong sign.
            check(c.status == POEZDKA_NUMBER && bits(c.value) == bits(row.value),
                  "convert " + shown(text) + " with " + std::string(sep.name) + ": expected " +
                      bits(row.value) + ", got " + statusName(c.status) + " " + bits(c.value));
        }
        for (const char* row : kRejected) {
            // This row tests a foreign sign. Where U+066B is itself the separator, the sign is no
            // longer foreign, so the row does not apply.
            if (sep.separator == U'\u066B' && std::string_view(row) == "٫") continue;
            const std::string text = withSeparator(row, sep);
            const PoezdkaConversion c = web::convert(text, sep.separator);
            check(c.status == POEZDKA_NOT_A_NUMBER,
                  "convert " + shown(text) + " with " + std::string(sep.name) +
                      ": expected not a number, got " + statusName(c.status));
        }
        for (const char* row : kOverflow) {
            const std::string text = withSeparator(row, sep);
            const PoezdkaConversion c = web::convert(text, sep.separator);
            // Only the status counts here; the value that comes with an overflow is not looked at.
            check(c.status == POEZDKA_TOO_LARGE,
                  "convert " + shown(text) + " with " + std::string(sep.name) +
                      ": expected overflow, got " + statusName(c.status));
        }
    }
}

void keystrokeTable() {
    for (const SeparatorCase& sep : kSeparators) {
        for (const KeyRow& row : kKeys) {
            const std::string text = withSeparator(row.text, sep);
            // A comma in the expected key stands for the separator in use: with a full stop as
            // separator, a row that expects ',' has to yield '.'. Other keys, and 0 for a refused
            // one, are taken as they are.
            const char32_t expectedKey = row.keyOut == ',' ? sep.separator : row.keyOut;
            const PoezdkaKeyDecision d = web::decide(row.key, row.tag, text, sep.separator);
            // Both halves of the decision must match: the key that is let through and the number
            // of the field that gets the focus.
            check(d.key == expectedKey && d.focus == static_cast<int32_t>(row.focus),
                  "key " + std::to_string(static_cast<unsigned>(row.key)) + ", Tag " +
                      std::to_string(row.tag) + ", text " + shown(text) + ", " +
                      std::string(sep.name) + ": expected {" +
                      std::to_string(static_cast<unsigned>(expectedKey)) + ", " +
                      std::to_string(static_cast<int>(row.focus)) + "}, got {" +
                      std::to_string(d.key) + ", " + std::to_string(d.focus) + "}");
        }
    }
}

// Each row's key typed in one go is what its keystroke decision lets the field insert; and
// texts of several characters, the selection replaced by the first one that goes in.
void typingTable() {
    for (const SeparatorCase& sep : kSeparators) {
        for (const KeyRow& row : kKeys) {
            const std::string text = withSeparator(row.text, sep);
            const char32_t expectedKey = row.keyOut == ',' ? sep.separator : row.keyOut;
            const std::string key = utf8(row.key);
            // Key 0 means that nothing is inserted. It needs its own case because utf8(0) would
            // give a string holding a null byte.
            const std::string expected = expectedKey == 0 ? std::string() : utf8(expectedKey);
            // The row's text is passed as the part before the caret, with nothing selected and
            // nothing after it, so the key arrives at the end of the text.
            const web::Typed got = web::typed(key, row.tag, text, "", "", sep.separator);
            check(got.characters == expected && got.focus == static_cast<int32_t>(row.focus),
                  "typed " + shown(key) + ", Tag " + std::to_string(row.tag) + ", text " +
                      shown(text) + ", " + std::string(sep.name) + ": expected " + shown(expected) +
                      ", focus " + std::to_string(static_cast<int>(row.focus)) + "; got " +
                      shown(got.characters) + ", focus " + std::to_string(got.focus));
        }
    }
    // The field's text is split at the caret into before, selected and after; expected holds only
    // the characters that go in, not the resulting text.
    struct Row {
        const char* typed;
        const char* before;
        const char* selected;
        const char* after;
        const char* expected;
    };
    // In the first row '.' turns into the comma. In the second the first '.' meets the comma of
    // the selected "1,5" and is dropped, then 4 replaces the selection, and the last '.' finds no
    // comma left and goes in. In the third the comma in "12," blocks the '.', leaving 45. In the
    // fourth the comma stands after the caret and blocks it just the same.
    const Row rows[] = {
        {"4.5", "12", "", "", "4,5"},
        {".4.", "", "1,5", "", "4,"},
        {"4.5", "12,", "", "", "45"},
        {".", "1", "2", ",3", ""},
    };
    for (const Row& row : rows) {
        // These rows use Tag 1 and the comma only, and compare the inserted characters but not the
        // focus.
        const std::string got =
            web::typed(row.typed, 1, row.before, row.selected, row.after, U',').characters;
        check(got == row.expected, "typed " + shown(row.typed) + " into " + shown(row.before) +
                                       "[" + shown(row.selected) + "]" + shown(row.after) +
                                       ": expected " + shown(row.expected) + ", got " + shown(got));
    }
}

void tripTables() {
    for (const SeparatorCase& sep : kSeparators) {
        for (const TripRow& row : kTrips) {
            const std::string d = withSeparator(row.distance, sep);
            const std::string p = withSeparator(row.price, sep);
            const std::string c = withSeparator(row.consumption, sep);
            const std::string cost = withSeparator(row.cost, sep);
            const std::string fuel = withSeparator(row.fuel, sep);
            const PoezdkaTrip& t = web::trip(d, p, c, row.returnTrip, sep.separator);
            // The outcome is tested first, so the sentences are fetched only when there are any.
            // Both must match in full, wording and spaces included.
            check(t.outcome == POEZDKA_SENTENCES && web::cost(t) == cost && web::fuel(t) == fuel,
                  "trip " + shown(d) + " " + shown(p) + " " + shown(c) + " " +
                      std::string(sep.name) + ": expected «" + cost + "» «" + fuel + "», got " +
                      outcomeName(t));
        }
        for (const RejectionRow& row : kRejections) {
            std::string d = withSeparator(row.distance, sep);
            // The row "45.5" is rejected because the full stop is foreign. Where the full stop is
            // the separator, the text would be a valid number, so "45,5" takes its place. This
            // must come after withSeparator(), which would otherwise adapt the comma.
            if (sep.separator == U'.' && std::string_view(row.distance) == "45.5") d = "45,5";
            const std::string p = withSeparator(row.price, sep);
            const std::string c = withSeparator(row.consumption, sep);
            // Rejection rows have no column for the return trip, so it is always passed as ticked.
            const PoezdkaTrip& t = web::trip(d, p, c, true, sep.separator);
            check(t.outcome == POEZDKA_REJECTED && t.focus == static_cast<int32_t>(row.focus),
                  "trip " + shown(d) + " " + shown(p) + " " + shown(c) + " " +
                      std::string(sep.name) + ": expected rejected, focus " +
                      std::to_string(static_cast<int>(row.focus)) + ", got " + outcomeName(t));
        }
        for (const OverflowRow& row : kOverflows) {
            const std::string d = withSeparator(row.distance, sep);
            const std::string p = withSeparator(row.price, sep);
            const std::string c = withSeparator(row.consumption, sep);
            const PoezdkaTrip& t = web::trip(d, p, c, row.returnTrip, sep.separator);
            check(t.outcome == POEZDKA_OVERFLOW, "trip " + shown(d) + " " + shown(p) + " " +
                                                     shown(c) + " " + std::string(sep.name) +
                                                     ": expected overflow, got " + outcomeName(t));
        }
    }
}

void longInputs() {
    for (const LongCase& c : kCases) {
        // The text is built by a call for each case rather than stored in the table, and the case
        // brings its own separator, so there is no loop over separators here.
        const std::string text = c.text();
        const PoezdkaConversion got = web::convert(text, c.separator);
        const int32_t expected = c.outcome == Outcome::number     ? POEZDKA_NUMBER
                                 : c.outcome == Outcome::overflow ? POEZDKA_TOO_LARGE
                                                                  : POEZDKA_NOT_A_NUMBER;
        bool ok = got.status == expected;
        if (ok && expected == POEZDKA_NUMBER) {
            // An error of 0 asks for the exact value. Otherwise the allowed distance is a share of
            // the expected value: 1000 with 0.001 accepts 999 to 1001. Such a case needs a
            // positive expected value, since a negative one would make the limit negative and no
            // result could pass.
            ok = c.relativeError == 0 ? got.value == c.value
                                      : std::fabs(got.value - c.value) <= c.value * c.relativeError;
        }
        check(ok, std::string(c.name) + ": expected " + statusName(expected) + " " + bits(c.value) +
                      ", got " + statusName(got.status) + " " + bits(got.value));
    }
    // Leading zeros, blanks on either side and zeros after the last decimal do not change a
    // number, so these fields still read as 120 and 45,5 and must give the same sentences as the
    // short texts.
    const std::string distance = repeat("0", kTenMillion) + "120" + repeat(" ", kTenMillion);
    const std::string price = repeat(" ", kTenMillion) + "45,5" + repeat("0", 4000);
    const PoezdkaTrip& t = web::trip(distance, price, "8", true, U',');
    check(t.outcome == POEZDKA_SENTENCES &&
              web::cost(t) == "Поездка в город  и обратно обойдется в 873,6 руб." &&
              web::fuel(t) == "расход топлива составит  19,2 л.",
          "ten million characters in the fields: got " + outcomeName(t));
    const PoezdkaTrip& r =
        web::trip(repeat(" ", kTenMillion), "", repeat("9", kTenMillion), true, U',');
    // Two rules show here. A distance of blanks does not count as empty, so the focus goes to the
    // empty price in field 2 and not to field 1. And the rejection comes before the overflow that
    // the nines would cause.
    check(r.outcome == POEZDKA_REJECTED && r.focus == POEZDKA_EDIT2,
          "ten million blanks, empty, ten million nines: expected rejected, focus 2, got " +
              outcomeName(r));
}

// One row per line: distance, price, consumption, ticked (0/1), cost, fuel; "," as separator.
void printTripRows() {
    // The rows are printed as they stand in the table, without calling the core. Tabs and line
    // ends separate the columns and rows, so the table's texts must contain neither.
    for (const TripRow& row : kTrips) {
        std::printf("%s\t%s\t%s\t%d\t%s\t%s\n", row.distance, row.price, row.consumption,
                    row.returnTrip ? 1 : 0, row.cost, row.fuel);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Returns before any check, so the output holds rows only and no summary line. Any other
    // argument is ignored and the checks run.
    if (argc == 2 && std::strcmp(argv[1], "--trip-rows") == 0) {
        printTripRows();
        return 0;
    }
    formatTable();
    conversionTables();
    keystrokeTable();
    typingTable();
    tripTables();
    longInputs();
    std::printf("%d rows checked, %d failed\n", checked, failed);
    // The exit code says only whether something failed; the number of failures is in the line
    // above, which also shows how many comparisons were made.
    return failed == 0 ? 0 : 1;
}
