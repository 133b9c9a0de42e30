#pragma once

#include <QLabel>

namespace components {

// A plain-text caption drawn from its top-left corner.
// With auto-size on (the default) it takes exactly the size of its text on one line in its font,
// measured from the font metrics, whenever the text or the font changes, keeping its top-left
// corner; an empty text is measured as one blank:
//   setCaption("Расстояние, км")  -> the width of that text, one line high
//   setCaption("")                -> the width of " "
// With auto-size off it keeps its box; with word wrap on the text breaks at word boundaries
// within the box width, and what does not fit in the box is cut off.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);

    void setCaption(const QString& caption);

    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool autoSize);

    // The size an auto-sized label takes for this text in this font.
    static QSize textExtent(const QFont& font, const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void fitToText();

    bool autoSize_ = true;
};

}  // namespace components
