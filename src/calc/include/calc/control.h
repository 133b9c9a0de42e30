#pragma once

namespace calc {

// The window controls that a decision of the core can name as the next focus.
enum class Control { none, Edit1, Edit2, Edit3, Button1 };

}  // namespace calc
