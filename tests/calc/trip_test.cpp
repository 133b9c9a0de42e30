#include <gtest/gtest.h>

#include <string>

#include "calc/exceptions.h"
#include "calc/trip.h"
#include "separators.h"

namespace {

using calc::Control;
using calc::TripRejection;
using calc::TripSentences;

struct TripRow {
    const char* distance;  // texts and sentences with "," as separator
    const char* price;
    const char* consumption;
    bool returnTrip;
    const char* cost;
    const char* fuel;
};

const TripRow kTrips[] = {
    {"120", "45,5", "8", false, "Поездка в город обойдется в 436,8 руб.",
     "расход топлива составит  9,6 л."},
    {"120", "45,5", "8", true, "Поездка в город  и обратно обойдется в 873,6 руб.",
     "расход топлива составит  19,2 л."},
    {"1000", "52,35", "9,5", true, "Поездка в город  и обратно обойдется в 9947 руб.",
     "расход топлива составит  190 л."},
    {"15000", "50", "10", false, "Поездка в город обойдется в 7,5E04 руб.",
     "расход топлива составит  1500 л."},
    {"15000", "50", "10", true, "Поездка в город  и обратно обойдется в 1,5E05 руб.",
     "расход топлива составит  3000 л."},
    {"100", "45,555", "1", false, "Поездка в город обойдется в 45,55 руб.",
     "расход топлива составит  1 л."},
    {"100", "36,125", "1", false, "Поездка в город обойдется в 36,13 руб.",
     "расход топлива составит  1 л."},
    {"0,1", "0,1", "0,1", false, "Поездка в город обойдется в 1E-05 руб.",
     "расход топлива составит  0,0001 л."},
    {"-100", "50", "10", false, "Поездка в город обойдется в -500 руб.",
     "расход топлива составит  -10 л."},
    {"0", "50", "10", true, "Поездка в город  и обратно обойдется в 0 руб.",
     "расход топлива составит  0 л."},
    {" 250 ", "+48,9", ",5", false, "Поездка в город обойдется в 61,13 руб.",
     "расход топлива составит  1,25 л."},
    {"1E300", "1", "1E10", false, "Поездка в город обойдется в 1E308 руб.",
     "расход топлива составит  1E308 л."},
    {"1E-400", "50", "10", true, "Поездка в город  и обратно обойдется в 0 руб.",
     "расход топлива составит  0 л."},
    {"-0", "50", "10", false, "Поездка в город обойдется в 0 руб.",
     "расход топлива составит  0 л."},
    {"100", "0", "10", false, "Поездка в город обойдется в 0 руб.",
     "расход топлива составит  10 л."},
    {"333", "3", "7", false, "Поездка в город обойдется в 69,93 руб.",
     "расход топлива составит  23,31 л."},
};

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
            const TripSentences expected{withSeparator(row.cost, sep),
                                         withSeparator(row.fuel, sep)};
            const auto* sentences = std::get_if<TripSentences>(&got);
            ASSERT_NE(sentences, nullptr) << "«" << d << "» «" << p << "» «" << c << "» rejected";
            EXPECT_EQ(sentences->cost, expected.cost)
                << "«" << d << "» «" << p << "» «" << c << "» " << sep.name;
            EXPECT_EQ(sentences->fuel, expected.fuel)
                << "«" << d << "» «" << p << "» «" << c << "» " << sep.name;
        }
    }
}

struct RejectionRow {
    const char* distance;
    const char* price;
    const char* consumption;
    Control focus;
};

const RejectionRow kRejections[] = {
    {"", "45", "8", Control::Edit1},
    {"12", "", "", Control::Edit2},
    {"12а", "45", "8", Control::Edit3},     // the distance is the bad text, none is empty
    {"   ", "", "8", Control::Edit2},       // blanks only is not empty
    {"abc", "1E400", "8", Control::Edit3},  // the price is never read
    {"", "", "", Control::Edit1},
    {"1", "2", "", Control::Edit3},
    {"1", "2", "x", Control::Edit3},
    {"1E10000", "1", "1", Control::Edit3},
    {"1E4933", "1", "1", Control::Edit3},
    {"45.5", "1", "1", Control::Edit3},  // the other separator
    {"1", "1 000", "1", Control::Edit3},
    {"", "1E400", "1E400", Control::Edit1},
};

TEST(Trip, RejectionNamesTheFocusByEmptiness) {
    for (const SeparatorCase& sep : kSeparators) {
        for (const RejectionRow& row : kRejections) {
            std::string d = withSeparator(row.distance, sep);
            if (sep.separator == U'.' && std::string_view(row.distance) == "45.5") d = "45,5";
            const std::string p = withSeparator(row.price, sep);
            const std::string c = withSeparator(row.consumption, sep);
            calc::TripOutcome got = TripSentences{};
            ASSERT_NO_THROW(got = calc::calculateTrip({d, p, c, true, sep.separator}))
                << "«" << d << "» «" << p << "» «" << c << "»";
            EXPECT_EQ(got, calc::TripOutcome(TripRejection{row.focus}))
                << "«" << d << "» «" << p << "» «" << c << "» " << sep.name;
        }
    }
}

struct OverflowRow {
    const char* distance;
    const char* price;
    const char* consumption;
    bool returnTrip;
};

const OverflowRow kOverflows[] = {
    {"1E300", "1", "1E10", true},  // only the doubling overflows
    {"1E400", "", "", false},      // the other texts are not read
    {"1E1000", "x", "x", true},     {"1", "1E400", "x", false}, {"1", "1", "1E309", false},
    {"1E300", "1E300", "1", false},  // the cost overflows, the fuel alone would not
    {"1E306", "1", "1E300", false},  // both overflow
    {"-1E300", "1", "1E10", true},
};

TEST(Trip, OverflowLeavesTheCalculation) {
    for (const SeparatorCase& sep : kSeparators) {
        for (const OverflowRow& row : kOverflows) {
            try {
                const auto got = calc::calculateTrip(
                    {row.distance, row.price, row.consumption, row.returnTrip, sep.separator});
                ADD_FAILURE() << "«" << row.distance << "» «" << row.price << "» «"
                              << row.consumption << "»: expected EOverflow, got a "
                              << (got.index() == 0 ? "result" : "rejection");
            } catch (const calc::EOverflow& e) {
                EXPECT_EQ(e.message(), "Floating point overflow");
            }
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
