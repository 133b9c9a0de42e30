#pragma once

#include <QFont>

namespace components {

// The height in pixels of the text "0" in a font, N: the measure a form scales its layout by
// and the check box sizes its box by (the layout is designed for N = 13).
//   Liberation Sans, 11 pixels  -> 13
//   Liberation Sans, 14 pixels  -> 16
int textHeight(const QFont& font);

}  // namespace components
