#include "components/form.h"

#include <xcb/xcb.h>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QChildEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "components/edit.h"
#include "components/label.h"
#include "components/text_metrics.h"

namespace components {

namespace {

constexpr int designedTextHeight = 13;
// What captions and fields are written in, the Russian letters and the digits, and its
// advance in the designed font per pixel of the font's size (Liberation Sans, unhinted): how
// wide a font other than the designed one may be before its captions need more room than they
// were designed with.
const char16_t* const widthSample = u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя0123456789";
constexpr double designedSampleAdvance = 24.5737;
// QFont::UltraCondensed: no font is narrowed further.
constexpr int narrowestStretch = 50;
constexpr int designedPixelsPerInch = 96;
constexpr qint64 frameSettleMs = 2000;

// Scrolls only where the form says: no focus of its own, no keys, no scrolling of its own on
// Tab (Qt's keeps a 50-pixel margin).
class ScrollBox : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
};

// One designed coordinate at N/13: the far edge is scaled, not the length.
int scaled(int value, int n) {
    return static_cast<int>(std::lround(static_cast<double>(value) * n / designedTextHeight));
}

// The scroll position that brings [start, start + length) into a view of the given size.
int intoView(int start, int length, int position, int visible) {
    if (start < position) return start;
    if (start + length > position + visible)
        return length > visible ? start : start + length - visible;
    return position;
}

// Screen readers are to see a form as a window; Qt reads a plain top-level widget as a client area.
QAccessibleInterface* accessibleForm(const QString&, QObject* object) {
    auto* form = qobject_cast<Form*>(object);
    if (form && form->isWindow()) return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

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

Form::Form(QWidget* parent)
    : QWidget(parent, Qt::Window), scrollArea_(new ScrollBox(this)), client_(new QWidget) {
    static const bool accessibleFormInstalled = (QAccessible::installFactory(accessibleForm), true);
    Q_UNUSED(accessibleFormInstalled);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->viewport()->setFocusPolicy(Qt::NoFocus);
    scrollArea_->horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    scrollArea_->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setWidgetResizable(false);
    scrollArea_->setWidget(client_);
    client_->setObjectName(QStringLiteral("client"));
    client_->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(&frameWatch_);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && now != lastFocus_ && client_->isAncestorOf(now)) {
            lastFocus_ = now;
            scrollIntoView(now);
        }
    });
}

Form::~Form() {
    QCoreApplication::instance()->removeNativeEventFilter(&frameWatch_);
}

void Form::setDesignedFont(const QString& family, int pixelHeight) {
    // Set before the controls exist, so that each measures itself once, in this font.
    // A screen other than 96 pixels per inch scales the designed font, unless it is the size a
    // new window gets there by default (8 points).
    const int dpi = logicalDpiY();
    int pixels = pixelHeight;
    if (dpi != designedPixelsPerInch && pixels != static_cast<int>(std::lround(8.0 * dpi / 72.0))) {
        pixels = static_cast<int>(
            std::lround(static_cast<double>(pixels) * dpi / designedPixelsPerInch));
    }
    QFont windowFont(family);
    windowFont.setStyleHint(QFont::SansSerif);
    windowFont.setPixelSize(pixels);
    // The layout grows with the height of "0", the captions with the font's size, which grows
    // faster (11 -> 17 pixels is x1.55, 13 -> 19 only x1.46): a font grown by more than the
    // layout is narrowed to the layout's ratio, so that every caption keeps the room it was
    // designed with.
    const double widthRatio = static_cast<double>(textHeight(windowFont)) * pixelHeight /
                              (static_cast<double>(designedTextHeight) * pixels);
    int stretch = static_cast<int>(std::lround(100.0 * widthRatio));
    // Where the family is missing, the font system's substitute (DejaVu Sans, say) has widths
    // of its own: it is narrowed until the sample takes no more room than in the designed font
    // at the layout's ratio. Hinting rounds each glyph's advance, so the stretch that does it is
    // found by measuring, from an estimate down.
    if (QFontInfo(windowFont).family() != family) {
        const QString sample = QString::fromUtf16(widthSample);
        const double room = designedSampleAdvance * pixels * widthRatio;
        const auto advanceAt = [&](int percent) {
            QFont narrowed = windowFont;
            if (percent < 100) narrowed.setStretch(percent);
            return QFontMetricsF(narrowed).horizontalAdvance(sample);
        };
        const qreal natural = advanceAt(100);
        stretch = 100;
        if (natural > room) {
            stretch = std::clamp(static_cast<int>(std::lround(100.0 * room / natural)),
                                 narrowestStretch, 100);
            while (stretch > narrowestStretch && advanceAt(stretch) > room) --stretch;
        }
    }
    if (stretch < 100) windowFont.setStretch(stretch);
    setFont(windowFont);
}

void Form::loaded(std::initializer_list<QWidget*> tabOrder) {
    applyLayout();

    QWidget* previous = nullptr;
    for (QWidget* control : tabOrder) {
        if (previous != nullptr) setTabOrder(previous, control);
        previous = control;
    }
    for (QWidget* control : tabOrder) {
        if ((control->focusPolicy() & Qt::TabFocus) != 0 && control->isEnabled()) {
            control->setFocus(Qt::OtherFocusReason);
            break;
        }
    }

    move(designedFrame_.topLeft());
    resize(designedFrame_.size());
}

void Form::applyLayout() {
    const int n = textHeight(font());
    for (const Placement& placement : placements_) {
        QRect r = placement.designed;
        if (n != designedTextHeight) {
            const int left = scaled(r.left(), n);
            const int top = scaled(r.top(), n);
            r = QRect(left, top, scaled(r.left() + r.width(), n) - left,
                      scaled(r.top() + r.height(), n) - top);
        }
        if (qobject_cast<Edit*>(placement.control) != nullptr) r.setHeight(n + 8);
        placement.control->setGeometry(r);
        if (auto* label = qobject_cast<Label*>(placement.control))
            label->setAutoSize(label->autoSize());
    }
    updateExtent();
}

void Form::updateExtent() {
    int right = 0;
    int bottom = 0;
    for (QObject* child : client_->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (control == nullptr || control->isHidden()) continue;
        right = std::max(right, control->x() + control->width());
        bottom = std::max(bottom, control->y() + control->height());
    }
    client_->resize(right, bottom);
}

void Form::scrollIntoView(QWidget* control) {
    const QRect area(control->mapTo(client_, QPoint(0, 0)), control->size());
    const QSize visible = scrollArea_->viewport()->size();
    QScrollBar* horizontal = scrollArea_->horizontalScrollBar();
    QScrollBar* vertical = scrollArea_->verticalScrollBar();
    horizontal->setValue(intoView(area.left(), area.width(), horizontal->value(), visible.width()));
    vertical->setValue(intoView(area.top(), area.height(), vertical->value(), visible.height()));
}

void Form::correctFrame(bool geometryChanged) {
    QWindow* window = windowHandle();
    if (frameSettled_ || !isVisible() || window == nullptr) return;
    const std::optional<ManagerView> manager = managerView(window);
    // A window started maximised or minimised gets its designed frame when first restored.
    if (manager ? manager->anotherState : isMaximized() || isMinimized() || isFullScreen()) {
        startedInAnotherState_ = !frameCorrected_;
        return;
    }
    const QMargins margins = manager ? manager->frame : window->frameMargins();
    if (margins.isNull()) return;
    // The client rectangle whose frame is the designed one, with the frame the window has now.
    const QRect client(designedFrame_.topLeft() + QPoint(margins.left(), margins.top()),
                       designedFrame_.size().shrunkBy(margins));
    if (frameCorrected_) {
        // For a moment after the correction the window manager's answers are still coming in:
        // a thicker frame (the restored one may be announced only after the restore) is
        // corrected for, and after a restore the geometries it reports for the restore itself
        // and for our earlier requests are overridden. Once the moment has passed the window
        // stays where the user puts it.
        if (sinceCorrection_.elapsed() > frameSettleMs) {
            frameSettled_ = true;
            // Nothing more to watch: the window's later events no longer pass through here.
            QCoreApplication::instance()->removeNativeEventFilter(&frameWatch_);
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
    frameCorrected_ = true;
    correctedMargins_ = margins;
    sinceCorrection_.start();
    setClientGeometry(client);
}

void Form::setClientGeometry(const QRect& client) {
    setGeometry(client);
    // The widget may believe itself there already while its window is not.
    if (windowHandle()->geometry() != client) windowHandle()->setGeometry(client);
}

bool Form::FrameWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // X11 PropertyNotify (code 28): byte 0 the code, bytes 4 to 7 the window. The window
    // manager announces a new frame in a property of the window (_NET_FRAME_EXTENTS); Qt
    // re-reads the frame once it has seen that event, hence the queued check.
    constexpr std::uint8_t propertyNotify = 28;
    if (eventType != "xcb_generic_event_t" || form_->windowHandle() == nullptr) return false;
    const auto* bytes = static_cast<const unsigned char*>(message);
    if ((bytes[0] & 0x7f) != propertyNotify) return false;
    std::uint32_t window = 0;
    std::memcpy(&window, bytes + 4, sizeof window);
    if (window == form_->windowHandle()->winId()) {
        QMetaObject::invokeMethod(
            form_, [form = form_] { form->correctFrame(false); }, Qt::QueuedConnection);
    }
    return false;
}

bool Form::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            correctFrame(true);
            break;
        case QEvent::Show:
        case QEvent::Expose:
        case QEvent::WindowActivate:
        case QEvent::UpdateRequest:
        case QEvent::Paint:
        case QEvent::WindowStateChange:
            correctFrame(false);
            break;
        default:
            break;
    }
    return handled;
}

void Form::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scrollArea_->setGeometry(rect());
}

bool Form::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_) {
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType()) child->installEventFilter(this);
        }
    } else if (watched->parent() == client_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                updateExtent();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace components
