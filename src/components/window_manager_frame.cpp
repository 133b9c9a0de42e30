#include "window_manager_frame.h"

#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace components {

namespace {

constexpr qint64 frameSettleMs = 2000;

// What the window manager says of a window, read from the X server at the moment of asking.
// Qt's own copy (QWindow::frameMargins(), QWidget::windowState()) follows the window manager
// only once Qt has handled the events announcing each change, so that under load a restored
// window can still have the maximised frame's margins, or a maximised one not yet be.
struct ManagerView {
    // Maximised in either direction, full screen or minimised: not to be given the designed frame.
    bool anotherState;
    QMargins frame;
};

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The 32-bit values of a window property, empty where it is not set.
std::vector<std::uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window,
                                     xcb_atom_t property) {
    std::vector<std::uint32_t> values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ANY, 0, 64),
        nullptr);
    if (reply != nullptr && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// The window manager's view of `window`, or nothing where the window is not an X11 one or the
// window manager does not announce its frame (_NET_FRAME_EXTENTS: left, right, top, bottom).
std::optional<ManagerView> managerView(const QWindow* window) {
    // The offscreen platform answers for X11 too, without a connection of its own.
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    struct Atoms {
        xcb_atom_t extents, state, vertical, horizontal, fullScreen, hidden;
    };
    static const Atoms atoms{internAtom(connection, "_NET_FRAME_EXTENTS"),
                             internAtom(connection, "_NET_WM_STATE"),
                             internAtom(connection, "_NET_WM_STATE_MAXIMIZED_VERT"),
                             internAtom(connection, "_NET_WM_STATE_MAXIMIZED_HORZ"),
                             internAtom(connection, "_NET_WM_STATE_FULLSCREEN"),
                             internAtom(connection, "_NET_WM_STATE_HIDDEN")};
    const auto id = static_cast<xcb_window_t>(window->winId());
    const std::vector<std::uint32_t> extents = cardinals(connection, id, atoms.extents);
    if (extents.size() < 4) return std::nullopt;
    ManagerView view{false, QMargins(static_cast<int>(extents[0]), static_cast<int>(extents[2]),
                                     static_cast<int>(extents[1]), static_cast<int>(extents[3]))};
    for (const std::uint32_t state : cardinals(connection, id, atoms.state)) {
        view.anotherState = view.anotherState || state == atoms.vertical ||
                            state == atoms.horizontal || state == atoms.fullScreen ||
                            state == atoms.hidden;
    }
    return view;
}

}  // namespace

WindowManagerFrame::WindowManagerFrame(QWidget* window) : window_(window) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowManagerFrame::~WindowManagerFrame() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

void WindowManagerFrame::correct(bool geometryChanged) {
    QWindow* window = window_->windowHandle();
    if (settled_ || !window_->isVisible() || window == nullptr) return;
    const std::optional<ManagerView> manager = managerView(window);
    // A window started maximised or minimised gets its designed frame when first restored.
    if (manager ? manager->anotherState
                : window_->isMaximized() || window_->isMinimized() || window_->isFullScreen()) {
        startedInAnotherState_ = !corrected_;
        return;
    }
    const QMargins margins = manager ? manager->frame : window->frameMargins();
    if (margins.isNull()) return;
    // The client rectangle whose frame is the designed one, with the frame the window has now.
    const QRect client(designed_.topLeft() + QPoint(margins.left(), margins.top()),
                       designed_.size().shrunkBy(margins));
    if (corrected_) {
        // For a moment after the correction the window manager's answers are still coming in:
        // a thicker frame (the restored one may be announced only after the restore) is
        // corrected for, and after a restore the geometries it reports for the restore itself
        // and for our earlier requests are overridden. Once the moment has passed the window
        // stays where the user puts it.
        if (sinceCorrection_.elapsed() > frameSettleMs) {
            settled_ = true;
            // Nothing more to watch: the window's later events no longer pass through here.
            QCoreApplication::instance()->removeNativeEventFilter(this);
            return;
        }
        if (margins == correctedMargins_) {
            if (geometryChanged && startedInAnotherState_ && window->geometry() != client)
                setClientGeometry(client);
            return;
        }
        // A frame thinner than the corrected one is the window manager on its way to
        // maximising (it announces the frame before the state); a request now would become
        // the geometry it restores.
        if (margins.left() < correctedMargins_.left() || margins.top() < correctedMargins_.top() ||
            margins.right() < correctedMargins_.right() ||
            margins.bottom() < correctedMargins_.bottom())
            return;
    }
    corrected_ = true;
    correctedMargins_ = margins;
    sinceCorrection_.start();
    setClientGeometry(client);
}

void WindowManagerFrame::setClientGeometry(const QRect& client) {
    window_->setGeometry(client);
    // The widget may believe itself there already while its window is not.
    if (window_->windowHandle()->geometry() != client) window_->windowHandle()->setGeometry(client);
}

bool WindowManagerFrame::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // X11 PropertyNotify (code 28): byte 0 the code, bytes 4 to 7 the window. The window
    // manager announces a new frame in a property of the window (_NET_FRAME_EXTENTS); Qt
    // re-reads the frame once it has seen that event, hence the queued check.
    constexpr std::uint8_t propertyNotify = 28;
    if (eventType != "xcb_generic_event_t" || window_->windowHandle() == nullptr) return false;
    const auto* bytes = static_cast<const unsigned char*>(message);
    if ((bytes[0] & 0x7f) != propertyNotify) return false;
    std::uint32_t window = 0;
    std::memcpy(&window, bytes + 4, sizeof window);
    if (window == window_->windowHandle()->winId()) {
        QMetaObject::invokeMethod(
            window_, [this] { correct(false); }, Qt::QueuedConnection);
    }
    return false;
}

}  // namespace components
