#pragma once

#include <QStringList>

namespace components {

// Has a screen reader speak each text at once, in order, each once, even when it is the same as
// the last time: a message about the control that has the focus, which keeps the focus; nothing
// on screen changes. Without a screen reader (no accessibility client) it costs nothing.
//   announce({"Поездка в город обойдется в 436,8 руб.", "расход топлива составит  9,6 л."})
//     -> Orca says the first sentence, then the second
//
// A screen reader passes over changes of a label's text that it is not focused on, and the
// toolkit (Qt 6.4) has no announcement of its own; so each text goes to the screen reader as a
// new description of the focused control, over the toolkit's own accessibility connection, and
// the description is then emptied again, which is not spoken. The control's description as read
// stays as it was.
void announce(const QStringList& texts);

}  // namespace components
