#pragma once

// The rows of the trip tables, shared by the core's tests and the web edition's checks of the
// same rows through its WebAssembly interface and through the page.

#include "calc/control.h"

namespace rows {

using calc::Control;

struct TripRow {
    const char* distance;  // texts and sentences with "," as separator
    const char* price;
    const char* consumption;
    bool returnTrip;
    const char* cost;
    const char* fuel;
};

inline const TripRow kTrips[] = {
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

struct RejectionRow {
    const char* distance;
    const char* price;
    const char* consumption;
    Control focus;
};

inline const RejectionRow kRejections[] = {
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

struct OverflowRow {
    const char* distance;
    const char* price;
    const char* consumption;
    bool returnTrip;
};

inline const OverflowRow kOverflows[] = {
    {"1E300", "1", "1E10", true},   // only the doubling overflows
    {"1E308", "0,1", "100", true},  // the doubled cost fits, the doubled fuel does not
    {"1E400", "", "", false},       // the other texts are not read
    {"1E1000", "x", "x", true},     {"1", "1E400", "x", false}, {"1", "1", "1E309", false},
    {"1E300", "1E300", "1", false},  // the cost overflows, the fuel alone would not
    {"1E306", "1", "1E300", false},  // both overflow
    {"-1E300", "1", "1E10", true},
};

}  // namespace rows
