#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTextLayout>

class QPainter;
class QStyleOptionFrame;
class QWidget;

namespace components {

class EditBuffer;

// How a field's text is shown: the stretch of it laid out around the caret, how far that
// stretch is scrolled, the composition an input method has open at the caret, and the geometry
// that follows from them (where a position is drawn, which position a point falls on). It
// reads the text, caret and selection from the buffer and the font, style and size from the
// widget, and changes neither; after either changes, update() lays it out again:
//   buffer "12", widget 100 px wide; update() -> positionAt(a point right of "12") 2,
//   characterRect(0) the "1" at the left of the line the text runs in
class EditView {
public:
    EditView(const EditBuffer& buffer, const QWidget& widget);

    // Forgets the scroll, for a text that replaces the whole one: the next update() shows it
    // from its start.
    void reset();
    // Chooses what is laid out and how far it is scrolled, after any change of the text, the
    // caret, the composition, the font or the size. Let span be the field's width in pixels
    // (at least kMinimumSpan) plus kMinimumSpan: enough characters to fill the field were each
    // a single pixel wide. Afterwards:
    //  - layout_ holds text()[viewStart_, end), the caret inside it, with end at most span
    //    past the caret; viewStart_ is at most span before the caret, or a few times span
    //    where what precedes is needed to fill the field. Nothing else of the text is laid out,
    //    so the cost of a change does not grow with the text;
    //  - the caret is on screen: 0 <= xOf(cursor) - hscroll_ < width;
    //  - no blank is shown where there is text to show: a text that fits starts at its leading
    //    edge (hscroll_ 0, or negative for a right-to-left one, the only case below 0), and a
    //    text that ends inside the field ends at its right edge;
    //  - hscroll_ stays within about the field's width, so that little of the layout is out of
    //    sight on the left; for a right-to-left paragraph, whose line runs from its end at the
    //    left, the scroll is kept from the end of the stretch instead, the stretch's end stays
    //    where it was (counted from the text's end) while the caret is within span of it, and
    //    the glyphs stay still as the caret moves, as in the toolkit's line edit.
    // Each round moves viewStart_ by at most span, and there are at most kViewRounds + 1.
    //   a 10 MiB text, caret at its end -> a few hundred characters laid out, the last at the
    //   right edge of the field
    //   a long Hebrew text, caret in its middle at the right edge; Left -> the caret a letter
    //   further left, towards the end, and the text where it was
    void update();

    // The composition shown at the caret: its text, the input method's cursor in it, whether
    // that cursor is hidden, and its formats (positions within the composition). Shown after
    // the next update():
    //   "12", caret 1, setComposition("ab", 2, false, {}) -> drawn "1ab2", the caret after "b"
    void setComposition(const QString& text, int cursor, bool hidesCursor,
                        const QList<QTextLayout::FormatRange>& formats);
    void clearComposition() { setComposition(QString(), 0, false, {}); }
    bool isComposing() const { return !preedit_.isEmpty(); }
    // Where in the composition the point at x (the widget's coordinates) falls, from 0 to its
    // length; -1 outside it or with nothing composed:
    //   "12", caret 1, composing "ab", x between "a" and "b" -> 1; x over "2" -> -1
    int compositionOffsetAt(int x) const;

    // The paragraph's direction: its first strong character's; while the text is empty, the
    // input method's in the focused field and the widget's layout direction in any other:
    //   "abc" -> LeftToRight; "אב" -> RightToLeft
    Qt::LayoutDirection textDirection() const;
    // The caret position nearest to x in the widget's coordinates, within the text (a point in
    // the composition gives the caret):
    //   "12", x right of the text -> 2; x left of it -> 0
    qsizetype positionAt(int x) const;
    // The rectangle, in the widget's coordinates, of the character at position as it is drawn
    // now; at least a pixel wide, and at the end of the text the caret's place:
    //   "12", characterRect(0) -> the "1" in the line the text runs in
    QRect characterRect(qsizetype position) const;
    // The rectangle repainted for the caret, and the same at the anchor of the selection:
    //   "12", caret 2 -> a rectangle a little wider than the caret, around x of the end
    QRect cursorRect() const;
    QRect anchorRect() const;

    // The size of a line edit for the widget's font, as the style frames one:
    //   at 10 pt -> about 17 "x" wide and a line high, plus the frame
    QSize sizeHint() const;
    // The frame's options, as the style draws a line edit.
    void initStyleOption(QStyleOptionFrame* option) const;
    // Draws the frame, the text (the selection highlighted when focused) and, when focused and
    // cursorShown, the caret.
    void paint(QPainter& painter, bool focused, bool cursorShown) const;

private:
    // The rectangle, in the widget's coordinates, that the line of text runs in.
    QRect lineRect() const;
    // update() for a right-to-left paragraph.
    void updateRightToLeft();
    void layOut(qsizetype start, qsizetype end);
    qreal xOf(qsizetype position) const;

    const EditBuffer& buffer_;
    const QWidget& widget_;
    // text()[viewStart_, viewStart_ + layout_.text().size()) is laid out; the line is drawn
    // scrolled left by hscroll_ pixels from the position of viewStart_.
    QTextLayout layout_;
    qsizetype viewStart_ = 0;
    // For a right-to-left paragraph, how many units of the text follow the stretch: what
    // update() keeps still, as edits at the caret move the stretch's end.
    qsizetype viewTail_ = 0;
    int hscroll_ = 0;
    int ascent_ = 0;
    QString preedit_;
    int preeditCursor_ = 0;
    bool preeditHidesCursor_ = false;
    QList<QTextLayout::FormatRange> preeditFormats_;
};

}  // namespace components
