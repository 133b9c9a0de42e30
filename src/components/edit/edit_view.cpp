#include "edit_view.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextOption>
#include <QWidget>
#include <algorithm>
#include <climits>

#include "components/edit_buffer.h"
#include "edit_stretch.h"

namespace components {

namespace {

// Numbers of the toolkit's own line edit (QLineEdit, QWidgetLineControl), kept so that the
// field measures and draws as it does:
// the gap between the frame's contents and the text on either side;
constexpr int kHorizontalMargin = 2;
// the size hint: as wide as this many "x", as high as the font but at least kMinimumTextHeight,
// plus kVerticalAddition;
constexpr int kWidthInXs = 17;
constexpr int kMinimumTextHeight = 14;
constexpr int kVerticalAddition = 2;
// the rectangle repainted for the caret reaches this far to its left and this much wider than
// the caret itself, for the pixels antialiasing and italics put beside it.
constexpr int kCursorRectLeft = 5;
constexpr int kCursorRectExtra = 9;

// What is laid out around the caret: enough characters to fill the field were each a single
// pixel wide, and at least kMinimumSpan besides.
constexpr int kMinimumSpan = 64;
// How many times update() may move the stretch it lays out before it settles.
constexpr int kViewRounds = 4;

}  // namespace

EditView::EditView(const EditBuffer& buffer, const QWidget& widget)
    : buffer_(buffer), widget_(widget) {
    layout_.setCacheEnabled(true);
}

void EditView::reset() {
    viewStart_ = 0;
    viewTail_ = 0;
    hscroll_ = 0;
}

void EditView::setComposition(const QString& text, int cursor, bool hidesCursor,
                              const QList<QTextLayout::FormatRange>& formats) {
    preedit_ = text;
    preeditCursor_ = cursor;
    preeditHidesCursor_ = hidesCursor;
    preeditFormats_ = formats;
}

int EditView::compositionOffsetAt(int x) const {
    if (preedit_.isEmpty()) return -1;
    const int shown = layout_.lineAt(0).xToCursor(x - lineRect().x() + hscroll_);
    const qsizetype within = viewStart_ + shown - buffer_.cursor();
    if (within < 0 || within > preedit_.size()) return -1;
    return static_cast<int>(within);
}

QSize EditView::sizeHint() const {
    widget_.ensurePolished();
    const QFontMetrics fm(widget_.font());
    const int h = std::max(fm.height(), kMinimumTextHeight) + kVerticalAddition;
    const int w = fm.horizontalAdvance(u'x') * kWidthInXs + 2 * kHorizontalMargin;
    QStyleOptionFrame option;
    initStyleOption(&option);
    return widget_.style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), &widget_);
}

void EditView::initStyleOption(QStyleOptionFrame* option) const {
    option->initFrom(&widget_);
    option->rect = widget_.contentsRect();
    option->lineWidth =
        widget_.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, &widget_);
    option->midLineWidth = 0;
    option->state |= QStyle::State_Sunken;
    option->features = QStyleOptionFrame::None;
}

QRect EditView::lineRect() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect r = widget_.style()->subElementRect(QStyle::SE_LineEditContents, &panel, &widget_);
    const int height = widget_.fontMetrics().height();
    return QRect(r.x() + kHorizontalMargin, r.y() + (r.height() - height + 1) / 2,
                 r.width() - 2 * kHorizontalMargin, height);
}

void EditView::layOut(qsizetype start, qsizetype end) {
    layout_.clearLayout();
    QString shown = buffer_.text().mid(start, end - start);
    // As the toolkit's line edit shows them, and not as boxes or breaks: control characters
    // but the tab, line and paragraph separators and the object replacement are blanks.
    for (QChar& c : shown) {
        const char16_t unit = c.unicode();
        if ((unit < 0x20 && unit != u'\t') || unit == QChar::LineSeparator ||
            unit == QChar::ParagraphSeparator || unit == QChar::ObjectReplacementCharacter)
            c = u' ';
    }
    layout_.setText(shown);
    layout_.setFont(widget_.font());
    QTextOption option;
    option.setTextDirection(textDirection());
    // Placed from the left edge; the alignment is the scroll's (see update()).
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout_.setTextOption(option);
    const qsizetype cursor = buffer_.cursor();
    const bool composing = !preedit_.isEmpty() && cursor >= start && cursor <= end;
    layout_.setPreeditArea(composing ? static_cast<int>(cursor - start) : -1,
                           composing ? preedit_ : QString());
    QList<QTextLayout::FormatRange> formats;
    if (composing) {
        for (QTextLayout::FormatRange range : preeditFormats_) {
            range.start += static_cast<int>(cursor - start);
            formats.append(range);
        }
    }
    layout_.setFormats(formats);
    layout_.beginLayout();
    const QTextLine line = layout_.createLine();
    layout_.endLayout();
    ascent_ = qRound(line.ascent());
}

Qt::LayoutDirection EditView::textDirection() const {
    const QString& text = buffer_.text();
    // The input method serves the focused field alone; asked for any other, Qt 6.4's Wayland
    // input context reads a seat that a compositor without input devices does not have.
    if (text.isEmpty()) {
        return widget_.hasFocus() ? QGuiApplication::inputMethod()->inputDirection()
                                  : widget_.layoutDirection();
    }
    // The paragraph's direction is its first strong character's, looked for in a bounded
    // stretch at its start.
    const QStringView start = QStringView(text).left(2 * kLookAround);
    return start.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

qreal EditView::xOf(qsizetype position) const {
    const QTextLine line = layout_.lineAt(0);
    const qsizetype shown = layout_.text().size();
    qsizetype at = std::clamp<qsizetype>(position - viewStart_, 0, shown);
    if (!preedit_.isEmpty() && position == buffer_.cursor())
        at += preeditCursor_;
    else if (!preedit_.isEmpty() && position > buffer_.cursor())
        at += preedit_.size();
    return line.cursorToX(static_cast<int>(at));
}

qsizetype EditView::positionAt(int x) const {
    const QTextLine line = layout_.lineAt(0);
    const int at = line.xToCursor(x - lineRect().x() + hscroll_);
    qsizetype position = viewStart_ + at;
    const qsizetype cursor = buffer_.cursor();
    if (!preedit_.isEmpty() && position > cursor)
        position = std::max(cursor, position - preedit_.size());
    return std::clamp<qsizetype>(position, 0, buffer_.size());
}

void EditView::update() {
    if (textDirection() == Qt::RightToLeft) {
        updateRightToLeft();
        return;
    }
    const QString& text = buffer_.text();
    const qsizetype size = text.size();
    const qsizetype cursor = buffer_.cursor();
    const int width = lineRect().width();
    const qsizetype span = std::max(width, kMinimumSpan) + kMinimumSpan;
    if (cursor < viewStart_) {
        viewStart_ = cursor;
        hscroll_ = 0;
    } else if (cursor - viewStart_ > span) {
        // Far to the right: the caret comes in at the right edge, as if scrolled there.
        viewStart_ = unsplit(text, cursor - span);
        hscroll_ = INT_MIN / 2;
    }
    for (int round = 0;; ++round) {
        const qsizetype end = std::min(size, std::max(cursor, viewStart_) + span);
        layOut(viewStart_, end);
        const bool reachesEnd = end == size;
        const int caret = qRound(xOf(cursor));
        const int widthUsed = qRound(layout_.lineAt(0).naturalTextWidth()) + 1;
        if (viewStart_ == 0 && reachesEnd && widthUsed <= width) {
            // A text that fits starts at the leading edge.
            hscroll_ = 0;
            break;
        } else if (caret - hscroll_ >= width) {
            hscroll_ = caret - width + 1;
        } else if (caret - hscroll_ < 0) {
            hscroll_ = caret;
        } else if (reachesEnd && widthUsed - hscroll_ < width) {
            hscroll_ = widthUsed - width + 1;
        }
        if (hscroll_ < 0 && viewStart_ > 0 && round < kViewRounds) {
            // The text ends inside the field: bring in what comes before the stretch.
            const qsizetype start = unsplit(text, std::max<qsizetype>(0, viewStart_ - span));
            layOut(start, end);
            hscroll_ += qRound(layout_.lineAt(0).cursorToX(static_cast<int>(viewStart_ - start)));
            viewStart_ = start;
            continue;
        }
        hscroll_ = std::max(hscroll_, 0);
        if (hscroll_ > width && round < kViewRounds) {
            // Most of the stretch lies to the left of the field: start it nearer.
            const int skipped =
                layout_.lineAt(0).xToCursor(hscroll_ - width / 2, QTextLine::CursorOnCharacter);
            if (skipped > 0 && viewStart_ + skipped <= cursor) {
                hscroll_ -= qRound(layout_.lineAt(0).cursorToX(skipped));
                viewStart_ += skipped;
                continue;
            }
        }
        break;
    }
}

void EditView::updateRightToLeft() {
    // The mirror of update(): the line's left end is the paragraph's end, so the scroll is kept
    // from the end of the stretch, and the stretch is anchored by how much text follows it,
    // which edits at the caret leave alone.
    const QString& text = buffer_.text();
    const qsizetype size = text.size();
    const qsizetype cursor = buffer_.cursor();
    const int width = lineRect().width();
    const qsizetype span = std::max(width, kMinimumSpan) + kMinimumSpan;
    qsizetype end = std::clamp<qsizetype>(size - viewTail_, 0, size);
    if (cursor > end) {
        end = cursor;
        hscroll_ = 0;
    } else if (end - cursor > span) {
        // Far to the right: the caret comes in at the right edge, as if scrolled there.
        end = unsplit(text, cursor + span);
        hscroll_ = INT_MIN / 2;
    }
    for (int round = 0;; ++round) {
        viewStart_ = unsplit(text, std::max<qsizetype>(0, std::min(cursor, end) - span));
        viewTail_ = size - end;
        layOut(viewStart_, end);
        const bool reachesStart = viewStart_ == 0;
        const int caret = qRound(xOf(cursor));
        const int widthUsed = qRound(layout_.lineAt(0).naturalTextWidth()) + 1;
        if (reachesStart && end == size && widthUsed <= width) {
            hscroll_ = widthUsed - width + 1;
            break;
        } else if (caret - hscroll_ >= width) {
            hscroll_ = caret - width + 1;
        } else if (caret - hscroll_ < 0) {
            hscroll_ = caret;
        } else if (reachesStart && widthUsed - hscroll_ < width) {
            hscroll_ = widthUsed - width + 1;
        }
        if (hscroll_ < 0 && end < size && round < kViewRounds) {
            // The stretch's end is inside the field: bring in what follows it.
            const qsizetype further = unsplit(text, std::min(size, end + span));
            layOut(viewStart_, further);
            hscroll_ += qRound(layout_.lineAt(0).cursorToX(static_cast<int>(end - viewStart_)));
            end = further;
            continue;
        }
        // The stretch is not cut short at its left: that would move the glyphs by the
        // fraction of a pixel the cut-off text is wide, where the toolkit's line edit keeps
        // them still.
        hscroll_ = std::max(hscroll_, 0);
        break;
    }
}

QRect EditView::characterRect(qsizetype position) const {
    const QRect line = lineRect();
    const int x = qRound(xOf(position));
    const int next = qRound(xOf(position + 1));
    return QRect(line.x() + std::min(x, next) - hscroll_, line.y(), std::max(std::abs(next - x), 1),
                 line.height());
}

QRect EditView::cursorRect() const {
    const QRect line = lineRect();
    const int x = line.x() + qRound(xOf(buffer_.cursor())) - hscroll_;
    const int width = widget_.style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, &widget_);
    const int top = line.y() - (ascent_ - widget_.fontMetrics().ascent());
    return QRect(x - kCursorRectLeft, top, width + kCursorRectExtra,
                 qRound(layout_.lineAt(0).height()) + 1);
}

QRect EditView::anchorRect() const {
    QRect rect = cursorRect();
    rect.moveLeft(rect.left() + qRound(xOf(buffer_.anchor()) - xOf(buffer_.cursor())));
    return rect;
}

void EditView::paint(QPainter& painter, bool focused, bool cursorShown) const {
    const QPalette pal = widget_.palette();
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    QStyle* style = widget_.style();
    style->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, &widget_);
    const QRect contents = style->subElementRect(QStyle::SE_LineEditContents, &panel, &widget_);
    painter.setClipRect(contents);
    const QPoint topLeft =
        lineRect().topLeft() - QPoint(hscroll_, ascent_ - widget_.fontMetrics().ascent());
    painter.setPen(pal.text().color());
    QList<QTextLayout::FormatRange> selections;
    // The selection shows only while the field has the focus.
    if (focused && buffer_.hasSelection() && preedit_.isEmpty()) {
        const qsizetype shown = layout_.text().size();
        const qsizetype from =
            std::clamp<qsizetype>(buffer_.selectionStart() - viewStart_, 0, shown);
        const qsizetype to = std::clamp<qsizetype>(buffer_.selectionEnd() - viewStart_, 0, shown);
        if (to > from) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(from);
            range.length = static_cast<int>(to - from);
            range.format.setBackground(pal.brush(QPalette::Highlight));
            range.format.setForeground(pal.brush(QPalette::HighlightedText));
            selections.append(range);
        }
    }
    layout_.draw(&painter, topLeft, selections, contents);
    if (focused && cursorShown && !preeditHidesCursor_) {
        const qsizetype position = buffer_.cursor() - viewStart_;
        const int at = static_cast<int>(position) + (preedit_.isEmpty() ? 0 : preeditCursor_);
        layout_.drawCursor(&painter, topLeft, at,
                           style->pixelMetric(QStyle::PM_TextCursorWidth, &panel, &widget_));
    }
}

}  // namespace components
