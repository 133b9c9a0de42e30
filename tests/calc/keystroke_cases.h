#pragma once

// The rows of the keystroke table, shared by the core's tests and the web edition's checks of
// the same rows through its WebAssembly interface.

#include "calc/control.h"

namespace rows {

using calc::Control;

struct KeyRow {
    char32_t key;
    int tag;
    const char* text;  // the field's whole text, with "," as separator
    char32_t keyOut;   // ',' stands for the separator in force
    Control focus;
};

inline const KeyRow kKeys[] = {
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

}  // namespace rows
