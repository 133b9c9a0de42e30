#include "components/form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QChildEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "components/edit.h"
#include "components/label.h"
#include "components/text_metrics.h"
#include "window_manager_frame.h"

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

}  // namespace

Form::Form(QWidget* parent)
    : QWidget(parent, Qt::Window),
      scrollArea_(new ScrollBox(this)),
      client_(new QWidget),
      frame_(std::make_unique<WindowManagerFrame>(this)) {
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
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && now != lastFocus_ && client_->isAncestorOf(now)) {
            lastFocus_ = now;
            scrollIntoView(now);
        }
    });
}

Form::~Form() = default;

void Form::setDesignedFrame(const QRect& frame) {
    frame_->setDesigned(frame);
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

    move(frame_->designed().topLeft());
    resize(frame_->designed().size());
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

bool Form::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            frame_->correct(true);
            break;
        case QEvent::Show:
        case QEvent::Expose:
        case QEvent::WindowActivate:
        case QEvent::UpdateRequest:
        case QEvent::Paint:
        case QEvent::WindowStateChange:
            frame_->correct(false);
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
