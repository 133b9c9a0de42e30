/*
 * The constructor, the caption and auto-size setters and a font change all end in one step, which
 * resizes the label to its measured text while auto-size is on.
 */
#include "components/label.h"

#include <QEvent>
#include <QFontMetrics>

namespace components {

Label::Label(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fitToText();
}

QSize Label::textExtent(const QFont& font, const QString& text) {
    return QFontMetrics(font).size(Qt::TextSingleLine, text.isEmpty() ? QStringLiteral(" ") : text);
}

void Label::setCaption(const QString& caption) {
    setText(caption);
    fitToText();
}

void Label::setAutoSize(bool autoSize) {
    // Switching auto-size off leaves the label at its present size.
    autoSize_ = autoSize;
    fitToText();
}

void Label::fitToText() {
    if (autoSize_) resize(textExtent(font(), text()));
}

void Label::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) fitToText();
}

}  // namespace components
