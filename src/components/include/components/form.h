#pragma once

#include <QFont>
#include <QRect>
#include <QWidget>
#include <initializer_list>
#include <memory>
#include <vector>

class QScrollArea;

namespace components {

class WindowManagerFrame;

// A window laid out at fixed pixel positions designed at 96 pixels per inch for a window font
// whose text "0" is 13 pixels high. Its controls sit in a client area that scrolls: when the
// window's client area is narrower or lower than the right-most or bottom-most edge of the
// visible controls, a scroll bar appears. The controls never move with the window.
//
// A form class builds its layout in its constructor and ends with loaded():
//   setDesignedFrame({302, 124, 537, 238});
//   setDesignedFont(QStringLiteral("Liberation Sans"), 11);
//   auto* name = create<Label>("Label1", {48, 24, 80, 13});
//   ...
//   loaded({Edit1, Edit2, Button1});   // tab order; Edit1 gets the first focus
//
// loaded() scales the layout to the font: with N the height of "0" in the window font
// (textHeight(), after the font has followed a screen resolution other than 96 pixels per
// inch), every designed rectangle other than N = 13 becomes
//   left' = round(left * N / 13), top' = round(top * N / 13),
//   width' = round((left + width) * N / 13) - left', height' likewise,
// input fields take the height of the font plus 8, auto-sized labels their text's size.
// With N = 14, {48, 24, 80, 13} becomes {52, 26, 86, 14}.
//
// setDesignedFont() follows the screen's resolution R (the desktop's, e.g. Xft.dpi): other than at
// 96, and unless R gives the designed height as its 8-point default, the pixel height is scaled by
// R/96. A font that grows by more than its "0" (and so the layout) is narrowed to the layout's
// ratio, so that captions keep their designed room: at 144 dpi 11 px becomes 17 px, "0" 19 px,
// and the font is stretched to round(100 * (19/13) / (17/11)) = 95 %.
//
// The window's outer frame (title bar and border included) is placed at the designed frame's
// position and, once the window manager has framed the window, corrected to the designed outer
// size; a window shown maximised or minimised first is corrected when it is first restored, and
// again while the window manager's answers to the correction are still coming in. On X11 the
// frame and the state are the window manager's own (_NET_FRAME_EXTENTS, _NET_WM_STATE), read
// from the X server when the form corrects: with openbox's frame of 1 pixel, a 20-pixel title
// bar and 5 pixels at the bottom, the client area becomes {303, 144, 535, 213}.
//
// Whenever the focus moves to another control the client area scrolls it into view, per axis:
// an edge left of (above) the visible area meets the left (top) border; otherwise an edge right
// of (below) it meets the right (bottom) border, unless the control is wider (higher) than the
// visible area, when its left (top) edge meets the left (top) border.
class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    QScrollArea* scrollArea() const { return scrollArea_; }

protected:
    void setDesignedFrame(const QRect& frame);
    void setDesignedFont(const QString& family, int pixelHeight);

    template <class Control>
    Control* create(const char* name, const QRect& designed) {
        auto* control = new Control(client_);
        control->setObjectName(QString::fromLatin1(name));
        placements_.push_back({control, designed});
        return control;
    }

    void loaded(std::initializer_list<QWidget*> tabOrder);

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Placement {
        QWidget* control;
        QRect designed;
    };

    void applyLayout();
    void updateExtent();
    void scrollIntoView(QWidget* control);

    QScrollArea* scrollArea_;
    QWidget* client_;
    std::vector<Placement> placements_;
    QWidget* lastFocus_ = nullptr;
    std::unique_ptr<WindowManagerFrame> frame_;
};

}  // namespace components
