#include <gtest/gtest.h>

#include <ios>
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
    // Near a decimal half, where another order of the arithmetic shows another text:
    // d * c * p / 100 gives 103,9 and 151,6, d * c / 100 gives 14,11.
    {"60", "13,86", "12,5", false, "Поездка в город обойдется в 104 руб.",
     "расход топлива составит  7,5 л."},
    {"15", "80,88", "12,5", false, "Поездка в город обойдется в 151,7 руб.",
     "расход топлива составит  1,875 л."},
    {"65", "39,38", "21,7", false, "Поездка в город обойдется в 555,5 руб.",
     "расход топлива составит  14,1 л."},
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

struct AmountsRow {
    const char* distance;
    const char* price;
    const char* consumption;
    bool returnTrip;
    double cost;  // the stored doubles, computed apart on the x87 FPU as d / 100 * c * p
    double fuel;
};

const AmountsRow kAmounts[] = {
    {"60", "13,86", "12,5", false, 0x1.9fccccccccccdp+6, 0x1.ep+2},
    {"65", "39,38", "21,7", false, 0x1.15ba3a29c779bp+9, 0x1.c35c28f5c28f5p+3},
    {"15", "80,88", "12,5", false, 0x1.2f4cccccccccdp+7, 0x1.ep+0},
    {"0,1", "0,1", "0,1", false, 0x1.4f8b588e368f2p-17, 0x1.a36e2eb1c432dp-14},
    {"120", "45,5", "8", true, 0x1.b4ccccccccccdp+9, 0x1.3333333333333p+4},
    {"1E300", "1", "1E10", false, 0x1.1ccf385ebc8ap+1023, 0x1.1ccf385ebc8ap+1023},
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
            EXPECT_EQ(*amounts, (calc::TripAmounts{row.cost, row.fuel}))
                << "«" << d << "» «" << p << "» «" << c << "» " << sep.name << ": got "
                << std::hexfloat << amounts->cost << " " << amounts->fuel << ", expected "
                << row.cost << " " << row.fuel;
        }
    }
}

TEST(Trip, ComputeReportsWhatCalculateThrows) {
    EXPECT_EQ(calc::computeTrip({"1E300", "1", "1E10", true, U','}),
              calc::TripAmountsOutcome(calc::TripOverflow{}));
    EXPECT_EQ(calc::computeTrip({"1E400", "", "", false, U','}),
              calc::TripAmountsOutcome(calc::TripOverflow{}));
    EXPECT_EQ(calc::computeTrip({"abc", "1E400", "8", false, U','}),
              calc::TripAmountsOutcome(TripRejection{Control::Edit3}));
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
