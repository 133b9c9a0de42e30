/*
 * Holds back standard error while the window system starts, then ends in one of two ways. watch()
 * points descriptor 2 at an in-memory file and installs a Qt message handler, so it has to run
 * before QApplication's constructor. If Qt then reports a fatal platform plugin problem, the
 * handler brings the real descriptor back, prints one line worked out from the environment and
 * exits with 1. Otherwise started() undoes both steps and copies the held text to the real
 * standard error. Both ends work on the single file-level state that watch() fills in.
 */
#include "platform_start.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace components {

namespace {

struct Watch {
    bool active = false;
    // A duplicate of the original descriptor 2, open only while the diversion lasts. A value of -1
    // means nothing is diverted, which started() relies on to know that there is nothing to
    // replay.
    int realStderr = -1;
    int heldStderr = -1;
    QtMessageHandler previous = nullptr;
    QByteArray program = "poezdka";
};

Watch watching;

// An unset variable and an empty one both read back as an empty array; the flag lets a caller tell
// the two apart in its message.
QByteArray variable(const char* name, bool* set = nullptr) {
    if (set != nullptr) *set = qEnvironmentVariableIsSet(name);
    return qgetenv(name);
}

// "Available platform plugins are: xcb, offscreen." -> "xcb, offscreen"
QByteArray availablePlatforms(const QString& fatal) {
    const QString marker = QStringLiteral("Available platform plugins are:");
    const qsizetype at = fatal.indexOf(marker);
    // An empty result means that the list is not known, not that no plugin exists;
    // missingDisplay() tests for this before it calls the Wayland plugin absent.
    if (at < 0) return {};
    QString list = fatal.mid(at + marker.size()).trimmed();
    if (list.endsWith(u'.')) list.chop(1);
    return list.toLocal8Bit();
}

// What the environment offered to open a window on, and why none could be opened.
QByteArray missingDisplay(const QString& fatal) {
    bool displaySet = false;
    bool waylandSet = false;
    const QByteArray platform = variable("QT_QPA_PLATFORM");
    const QByteArray display = variable("DISPLAY", &displaySet);
    const QByteArray wayland = variable("WAYLAND_DISPLAY", &waylandSet);
    const QByteArray available = availablePlatforms(fatal);

    const auto isAvailable = [&](const QByteArray& name) {
        bool known = false;
        for (const QByteArray& entry : available.split(','))
            known = known || entry.trimmed() == name;
        return known;
    };
    // A list ("wayland;xcb") is tried in order, each name with its options after ':'.
    bool anyAvailable = platform.isEmpty();
    // One usable name is enough. "bogus;xcb:opt" splits into "bogus" and "xcb:opt", the second is
    // cut to "xcb", and if that is in Qt's list the search for a reason goes on to the displays.
    for (const QByteArray& entry : platform.split(';'))
        anyAvailable = anyAvailable || isAvailable(entry.split(':').front());
    if (!anyAvailable) {
        return "QT_QPA_PLATFORM names \"" + platform +
               "\", which is not a display platform here (available: " + available + ")";
    }

    QByteArray x11;
    if (!displaySet)
        x11 = "DISPLAY is not set";
    else if (display.isEmpty())
        x11 = "DISPLAY is empty";
    else
        x11 = "no X server answers at DISPLAY=" + display;

    QByteArray reason;
    // The order of the cases matters: each later one counts on the earlier ones having failed.
    // With WAYLAND_DISPLAY=wayland-0 and "wayland" among the plugins, the plugin case is passed
    // over and the compositor is named as not answering, followed by the X11 reason.
    if (!displaySet && !waylandSet)
        reason = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    else if (waylandSet && !wayland.isEmpty() && !available.isEmpty() && !isAvailable("wayland"))
        reason = "WAYLAND_DISPLAY=" + wayland +
                 " is set, but Qt's Wayland platform plugin is not installed (package "
                 "qt6-wayland); " +
                 x11;
    else if (waylandSet && !wayland.isEmpty())
        reason = "no Wayland compositor answers at WAYLAND_DISPLAY=" + wayland +
                 (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && !wayland.startsWith('/')
                      ? QByteArray(" (XDG_RUNTIME_DIR is not set)")
                      : QByteArray()) +
                 "; " + x11;
    else
        reason = x11 + (waylandSet ? "; WAYLAND_DISPLAY is empty" : "; WAYLAND_DISPLAY is not set");
    if (!platform.isEmpty()) reason += " (QT_QPA_PLATFORM=" + platform + ")";
    return reason;
}

// A write may take only part of the data, so the rest is offered again until nothing is left. An
// error or a write of zero bytes ends the attempt quietly, as there is nowhere left to report it.
void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0) return;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void restoreStderr() {
    // Text still in the stdio buffer belongs to the held output, so it is flushed before
    // descriptor 2 changes its target.
    std::fflush(stderr);
    ::dup2(watching.realStderr, STDERR_FILENO);
    ::close(watching.realStderr);
    watching.realStderr = -1;
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg && watching.active &&
        message.contains(QLatin1String("platform plugin"))) {
        // The line below has to reach the real standard error, not the held file. The held text is
        // dropped on this path.
        restoreStderr();
        const QByteArray line =
            watching.program + ": cannot open a window: " + missingDisplay(message) + "\n";
        writeAll(STDERR_FILENO, line.constData(), static_cast<std::size_t>(line.size()));
        // Qt aborts once the handler of a fatal message returns, so the process ends here. _Exit
        // also skips exit handlers and static destructors, which would otherwise run with
        // QApplication only half constructed.
        std::_Exit(1);
    }
    watching.previous(type, context, message);
}

}  // namespace

int& PlatformStart::watch(int& argc, char** argv) {
    // A second call during a watch must not divert again, or the held file would be saved as the
    // real standard error.
    if (watching.active) return argc;
    if (argc > 0 && argv[0] != nullptr) {
        const char* slash = std::strrchr(argv[0], '/');
        watching.program = slash != nullptr ? slash + 1 : argv[0];
    }
    // The lower bound of 3 keeps the duplicate off the standard descriptors, and the close-on-exec
    // flag keeps it out of programs started later.
    watching.realStderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    watching.heldStderr = ::memfd_create("held-stderr", MFD_CLOEXEC);
    // Diverting needs both descriptors. If either is lacking, standard error stays as it is and
    // the handler alone does the watching.
    if (watching.realStderr >= 0 && watching.heldStderr >= 0) {
        std::fflush(stderr);
        ::dup2(watching.heldStderr, STDERR_FILENO);
    } else {
        if (watching.realStderr >= 0) ::close(watching.realStderr);
        if (watching.heldStderr >= 0) ::close(watching.heldStderr);
        watching.realStderr = watching.heldStderr = -1;
    }
    watching.previous = qInstallMessageHandler(onMessage);
    watching.active = true;
    return argc;
}

const char* PlatformStart::program() {
    return watching.program.constData();
}

void PlatformStart::started() {
    if (!watching.active) return;
    watching.active = false;
    qInstallMessageHandler(watching.previous);
    if (watching.realStderr < 0) return;
    // Restoring comes before the replay, since until then descriptor 2 is the held file itself and
    // the text would be written back into it.
    restoreStderr();
    // The duplicated descriptors share one file offset, which stands after the last text written,
    // so reading has to begin with a seek to the start.
    char buffer[4096];
    ::lseek(watching.heldStderr, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(watching.heldStderr, buffer, sizeof buffer)) > 0;)
        writeAll(STDERR_FILENO, buffer, static_cast<std::size_t>(n));
    ::close(watching.heldStderr);
    watching.heldStderr = -1;
}

}  // namespace components
