#pragma once

namespace components {

// Watches the start of the window system in QApplication's constructor. Without a usable
// display Qt gives up with a fatal message that blames the installation and aborts (exit code
// 134, a core dump); under this watch the program instead prints one line naming what is
// missing and ends with exit code 1:
//   DISPLAY and WAYLAND_DISPLAY unset  -> "poezdka: cannot open a window: neither DISPLAY nor
//                                          WAYLAND_DISPLAY is set"
//   DISPLAY=:999                       -> "poezdka: cannot open a window: no X server answers
//                                          at DISPLAY=:999; WAYLAND_DISPLAY is not set"
//   WAYLAND_DISPLAY="", DISPLAY unset  -> "poezdka: cannot open a window: DISPLAY is not set;
//                                          WAYLAND_DISPLAY is empty"
//   WAYLAND_DISPLAY=wayland-0 without  -> "poezdka: cannot open a window: WAYLAND_DISPLAY=wayland-0
//   Qt's Wayland plugin, DISPLAY unset     is set, but Qt's Wayland platform plugin is not
//                                          installed (package qt6-wayland); DISPLAY is not set"
//   QT_QPA_PLATFORM=bogus              -> "poezdka: cannot open a window: QT_QPA_PLATFORM names
//                                          "bogus", which is not a display platform here
//                                          (available: xcb, wayland, offscreen, ...)"
// While it watches, standard error is held back, so that the libraries' own complaints do not
// add lines to that one; once the window system is up, what was held back is written out.
class PlatformStart {
public:
    // Begins the watch; returns argc, to be handed on to QApplication's constructor.
    static int& watch(int& argc, char** argv);
    // The window system is up: ends the watch and writes what was held back.
    static void started();
    // The program's name as its messages begin: argv[0] without its directory, as watch()
    // read it ("poezdka" before).
    static const char* program();
};

}  // namespace components
