#pragma once

#include <chrono>

namespace components {

// Looks at the session bus before the toolkit connects to it. Qt's accessibility bridge
// connects synchronously while the first window is built, and libdbus waits for the bus's
// answer without a time limit: a bus that accepts connections and never answers (a stopped
// or wedged dbus-daemon) would keep the window from ever appearing.
class SessionBus {
public:
    // Connects to the bus that DBUS_SESSION_BUS_ADDRESS names (libdbus's default,
    // $XDG_RUNTIME_DIR/bus, where it is unset) and asks for its authentication mechanisms.
    // When a Unix socket accepts the connection and says nothing within `wait`, writes one line
    // to standard error, points DBUS_SESSION_BUS_ADDRESS where no bus is, so that the
    // toolkit's D-Bus clients fail at once; otherwise changes nothing (a bus that answers,
    // refuses or is not there, an address of another transport):
    //   a socket that accepts and never answers, wait 1 s  -> after 1 s, the bus given up and
    //     "poezdka: the session bus at unix:path=/run/user/1000/bus does not answer; going on
    //      without it (no accessibility)"
    //   dbus-daemon's socket                               -> nothing changed, at once
    //   unix:path=/nowhere, or tcp:host=localhost,port=1   -> nothing changed, at once
    static void giveUpIfSilent(const char* program, std::chrono::milliseconds wait);
};

}  // namespace components
