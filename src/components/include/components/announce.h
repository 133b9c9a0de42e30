#pragma once

#include <QStringList>

namespace components {

// Has a screen reader speak each text at once, in order, each once, even when it is the same as
// the last time: a message about the control that has the focus, which keeps the focus; nothing
// on screen changes. Without a screen reader it costs nothing: it sends only while the
// accessibility bridge is on and a client of the bus listens to description changes.
//   announce({"Поездка в город обойдется в 436,8 руб.", "расход топлива составит  9,6 л."})
//     -> Orca 43 says "Поездка в город обойдется в 436,8 руб.",
//        then "расход топлива составит  9,6 л."
//   announce({"Готово."}) while no control of the application has the focus -> nothing is sent
//
// A screen reader passes over changes of a label's text that it is not focused on, and the
// toolkit (Qt 6.4) has no announcement of its own; so each text goes to the screen reader as a
// new description of the focused control, the text itself in the event, over the toolkit's own
// accessibility connection, and then the control's own description again, so that what a
// screen reader reads of it stays as it was (Orca passes over an empty one, and says a
// non-empty one once more).
void announce(const QStringList& texts);

}  // namespace components
