#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QMargins>
#include <QRect>

class QWidget;

namespace components {

// The conversation with the window manager over a top-level window's outer frame (title bar and
// border included), which is to stand at a designed position with a designed outer size. The
// window is given the client geometry whose frame is the designed one once the window manager
// has framed it; a window shown maximised, full screen or minimised first is corrected when it
// is first restored, and again while the window manager's answers to the correction are still
// coming in (2 seconds); after that the window stays where the user puts it. On X11 the frame
// and the state are the window manager's own (_NET_FRAME_EXTENTS, _NET_WM_STATE), read from the
// X server at each correction; on other platforms they are Qt's.
//   designed {302, 124, 537, 238}, openbox's frame of 1 pixel, a 20-pixel title bar and
//   5 pixels at the bottom  -> the client area {303, 144, 535, 213}
class WindowManagerFrame : public QAbstractNativeEventFilter {
public:
    // Watches the window system's events for the window manager's changes to `window`'s
    // properties (a new frame, say) until the frame has settled.
    explicit WindowManagerFrame(QWidget* window);
    ~WindowManagerFrame() override;

    const QRect& designed() const { return designed_; }
    void setDesigned(const QRect& frame) { designed_ = frame; }

    // Brings the window's frame to the designed one where the window manager's state allows;
    // `geometryChanged`: the window has just been moved or resized.
    void correct(bool geometryChanged);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override;

private:
    void setClientGeometry(const QRect& client);

    QWidget* window_;
    QRect designed_;
    bool corrected_ = false;
    bool settled_ = false;
    QMargins correctedMargins_;
    bool startedInAnotherState_ = false;
    QElapsedTimer sinceCorrection_;
};

}  // namespace components
