/*
 * Runs the shared trip tables through the calculator's two entry points, once per decimal
 * separator. calculateTrip is held to the exact sentences and must throw on overflow, while
 * computeTrip is held to the stored doubles and must return the overflow as a value. Rejections
 * come back as a value from both. Rows are written with a comma, so their texts, and any expected
 * sentences, go through withSeparator before the comparison.
 */
#include <gtest/gtest.h>

#include <ios>
#include <string>

#include "calc/exceptions.h"
#include "calc/trip.h"
#include "separators.h"
#include "trip_cases.h"

namespace {

using namespace rows;
using calc::Control;
using calc::TripRejection;
using calc::TripSentences;

// The rewritten texts go out through d, p and c so that the caller can quote in a failure message
// exactly what was passed in.
calc::TripOutcome run(const TripRow& row, const SeparatorCase& sep, std::string& d, std::string& p,
                      std::string& c) {
    d = withSeparator(row.distance, sep);
    p = withSeparator(row.price, sep);
    c = withSeparator(row.consumption, sep);
    return calc::calculateTrip({d, p, c, row.returnTrip, sep.separator});
}

TEST(Trip, SentencesWithEachSeparator) {
    for (const SeparatorCase& sep : kSeparators) {
        for (const TripRow& row : kTrips) {
            std::string d, p, c;
            const calc::TripOutcome got = run(row, sep, d, p, c);
            // Replacing every comma is sound here because the expected sentences contain commas
            // only inside their numbers.
            const TripSentences expected{withSeparator(row.cost, sep),
                                         withSeparator(row.fuel, sep)};
            const auto* sentences = std::get_if<TripSentences>(&got);
            // The assertion ends the test on a null pointer, before the lines below dereference
            // it.
            ASSERT_NE(sentences, nullptr) << "«" << d << "» «" << p << "» «" << c << "» rejected";
            EXPECT_EQ(sentences->cost, expected.cost)
                << "«" << d << "» «" << p << "» «" << c << "» " << sep.name;
            EXPECT_EQ(sentences->fuel, expected.fuel)
                << "«" << d << "» «" << p << "» «" << c << "» " << sep.name;
        }
    }
}

struct AmountsRow {
    const char* distance;
    const char* price;
    const char* consumption;
    bool returnTrip;
    double cost;  // the stored doubles, computed apart on the x87 FPU as d / 100 * c * p
    double fuel;
};

// Hexadecimal literals fix every bit of the double. In the first row 60 / 100 * 12.5 is 7.5, which
// is 0x1.ep+2 (1.875 * 4), and 7.5 * 13.86 gives the double just above 103.95, which the sentence
// shows as 104.
const AmountsRow kAmounts[] = {
    {"60", "13,86", "12,5", false, 0x1.9fccccccccccdp+6, 0x1.ep+2},
    {"65", "39,38", "21,7", false, 0x1.15ba3a29c779bp+9, 0x1.c35c28f5c28f5p+3},
    {"15", "80,88", "12,5", false, 0x1.2f4cccccccccdp+7, 0x1.ep+0},
    {"0,1", "0,1", "0,1", false, 0x1.4f8b588e368f2p-17, 0x1.a36e2eb1c432dp-14},
    {"120", "45,5", "8", true, 0x1.b4ccccccccccdp+9, 0x1.3333333333333p+4},
    {"1E300", "1", "1E10", false, 0x1.1ccf385ebc8ap+1023, 0x1.1ccf385ebc8ap+1023},
    // Ticked, the cost doubles within range and the fuel beyond it (the overflow rows).
    {"1E308", "0,1", "100", false, 0x1.c7b1f3cac7434p+1019, 0x1.1ccf385ebc8ap+1023},
};

TEST(Trip, StoredAmountsBitForBit) {
    for (const SeparatorCase& sep : kSeparators) {
        for (const AmountsRow& row : kAmounts) {
            const std::string d = withSeparator(row.distance, sep);
            const std::string p = withSeparator(row.price, sep);
            const std::string c = withSeparator(row.consumption, sep);
            const auto got = calc::computeTrip({d, p, c, row.returnTrip, sep.separator});
            const auto* amounts = std::get_if<calc::TripAmounts>(&got);
            ASSERT_NE(amounts, nullptr) << "«" << d << "» «" << p << "» «" << c << "»";
            // The inner parentheses keep the comma between the braces from splitting the macro's
            // arguments. The message prints in hexfloat so that a difference in the last bit is
            // visible.
            EXPECT_EQ(*amounts, (calc::TripAmounts{row.cost, row.fuel}))
                << "«" << d << "» «" << p << "» «" << c << "» " << sep.name << ": got "
                << std::hexfloat << amounts->cost << " " << amounts->fuel << ", expected "
                << row.cost << " " << row.fuel;
        }
    }
}

// The expected focus is the first empty field in the order distance, price, consumption, or Edit3
// when the bad text is not an empty one.
TEST(Trip, RejectionNamesTheFocusByEmptiness) {
    for (const SeparatorCase& sep : kSeparators) {
        for (const RejectionRow& row : kRejections) {
            std::string d = withSeparator(row.distance, sep);
            // This row needs a text with the wrong separator. "45.5" is a valid number under the
            // full stop, so the comma form takes its place there.
            if (sep.separator == U'.' && std::string_view(row.distance) == "45.5") d = "45,5";
            const std::string p = withSeparator(row.price, sep);
            const std::string c = withSeparator(row.consumption, sep);
            // Declared outside the macro, since a variable declared in its statement would not
            // outlive it.
            calc::TripOutcome got = TripSentences{};
            ASSERT_NO_THROW(got = calc::calculateTrip({d, p, c, true, sep.separator}))
                << "«" << d << "» «" << p << "» «" << c << "»";
            EXPECT_EQ(got, calc::TripOutcome(TripRejection{row.focus}))
                << "«" << d << "» «" << p << "» «" << c << "» " << sep.name;
            EXPECT_EQ(calc::computeTrip({d, p, c, true, sep.separator}),
                      calc::TripAmountsOutcome(TripRejection{row.focus}))
                << "computeTrip «" << d << "» «" << p << "» «" << c << "» " << sep.name;
        }
    }
}

TEST(Trip, OverflowLeavesTheCalculation) {
    for (const SeparatorCase& sep : kSeparators) {
        for (const OverflowRow& row : kOverflows) {
            const std::string d = withSeparator(row.distance, sep);
            const std::string p = withSeparator(row.price, sep);
            const std::string c = withSeparator(row.consumption, sep);
            // A try block instead of EXPECT_THROW, because the message is checked too.
            try {
                const auto got = calc::calculateTrip({d, p, c, row.returnTrip, sep.separator});
                ADD_FAILURE() << "«" << d << "» «" << p << "» «" << c << "» " << sep.name
                              << ": expected EOverflow, got a "
                              << (got.index() == 0 ? "result" : "rejection");
            } catch (const calc::EOverflow& e) {
                EXPECT_EQ(e.message(), "Floating point overflow");
            }
            EXPECT_EQ(calc::computeTrip({d, p, c, row.returnTrip, sep.separator}),
                      calc::TripAmountsOutcome(calc::TripOverflow{}))
                << "computeTrip «" << d << "» «" << p << "» «" << c << "» " << sep.name;
        }
    }
}

TEST(Trip, OverflowIsAMathErrorOfTheLibraryTree) {
    try {
        calc::calculateTrip({"1E400", "1", "1", false, U','});
        FAIL() << "no exception";
    } catch (const calc::EMathError& e) {
        EXPECT_NE(dynamic_cast<const calc::EExternal*>(&e), nullptr);
        EXPECT_NE(dynamic_cast<const calc::Exception*>(&e), nullptr);
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
}

}  // namespace
