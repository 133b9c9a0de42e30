/*
 * Answers assistive technology's questions about an Edit and carries out the changes it asks for.
 * A factory registered with the toolkit builds an EditAccessible for the widget, and
 * interface_cast then hands out its text and editing sides. Each answer is taken from the field at
 * the time of the call, and changes to the value end in the field's replaceRange. Lookups around
 * an offset run on a Stretch, a window cut from the text, whose results are shifted back to
 * offsets in the whole text. Offsets count UTF-16 units.
 */
#include "edit_accessible.h"

#include <algorithm>

#include "components/edit.h"

namespace components {

namespace {

// How much of the text on either side of an offset the word, sentence and line lookups see.
constexpr int reach = 2048;

// The name and widget checks guard the static_cast; a null result leaves the object to the other
// factories.
QAccessibleInterface* editFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(Edit::staticMetaObject.className()) && object->isWidgetType())
        return new EditAccessible(static_cast<Edit*>(object));
    return nullptr;
}

// A stretch of a text with the toolkit's own boundary search, which looks at the whole text it
// is given.
class Stretch : public QAccessibleTextInterface {
public:
    // The window is up to 2 * reach units long and slides back at the end of the text instead of
    // shrinking: with 10000 units, offset 5000 starts it at 2952 and offset 9999 at 5904. A short
    // text starts at 0.
    Stretch(const QString& text, int offset) {
        start_ =
            std::clamp(offset - reach, 0, std::max(0, static_cast<int>(text.size()) - 2 * reach));
        // A start between the halves of a surrogate pair moves back one unit, so that the window
        // does not open with half a character.
        if (start_ > 0 && text.at(start_).isLowSurrogate()) --start_;
        text_ = text.mid(start_, 2 * reach);
    }

    using Lookup = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*,
                                                         int*) const;
    // The toolkit's own lookup runs on this object and so sees only the window, through text() and
    // characterCount(). With start_ 2952, offset 5000 is looked up as 2048, and a found start of
    // 2045 is returned as 4997. Negative results mean nothing was found and are passed on
    // unshifted.
    QString find(Lookup lookup, int offset, QAccessible::TextBoundaryType type, int* startOffset,
                 int* endOffset) const {
        const QString found = (this->*lookup)(offset - start_, type, startOffset, endOffset);
        if (*startOffset >= 0) *startOffset += start_;
        if (*endOffset >= 0) *endOffset += start_;
        return found;
    }

    QString text(int startOffset, int endOffset) const override {
        return text_.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(text_.size()); }

    // From here on the overrides only complete the interface with fixed answers; the boundary
    // search needs none of them.
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        return {};
    }

private:
    QString text_;
    int start_ = 0;
};

}  // namespace

void installEditAccessibility() {
    // The initialiser of a local static runs once, so repeated calls register the factory a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(editFactory);
        return true;
    }();
    (void)installed;
}

EditAccessible::EditAccessible(Edit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

Edit* EditAccessible::edit() const {
    return static_cast<Edit*>(widget());
}

// Each interface is a separate base with its own address, so the cast to it must come before the
// conversion to void*; returning plain this would give the caller the wrong subobject.
void* EditAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString EditAccessible::text(QAccessible::Text type) const {
    if (type == QAccessible::Value) return edit()->text();
    return QAccessibleWidget::text(type);
}

void EditAccessible::setText(QAccessible::Text type, const QString& text) {
    if (type != QAccessible::Value) {
        QAccessibleWidget::setText(type, text);
        return;
    }
    // Setting the value is an edit of the whole range, taking the same path as replaceText.
    replaceText(0, characterCount(), text);
}

QAccessible::State EditAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.selectableText = true;
    return state;
}

// Both offsets are zeroed first, so an unknown index or an empty selection reports 0, 0.
void EditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !edit()->buffer_.hasSelection()) return;
    *startOffset = static_cast<int>(edit()->buffer_.selectionStart());
    *endOffset = static_cast<int>(edit()->buffer_.selectionEnd());
}

int EditAccessible::selectionCount() const {
    return edit()->hasSelectedText() ? 1 : 0;
}

// The field has at most one selection, index 0, so adding one replaces the current one.
void EditAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void EditAccessible::removeSelection(int selectionIndex) {
    // Moves the caret to where it already is without extending, which drops the selection and
    // leaves the caret in place.
    if (selectionIndex == 0) edit()->moveCursor(edit()->buffer_.cursor(), false);
}

void EditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) edit()->setSelection(startOffset, endOffset);
}

int EditAccessible::cursorPosition() const {
    return edit()->cursorPosition();
}

void EditAccessible::setCursorPosition(int position) {
    edit()->setCursorPosition(position);
}

QString EditAccessible::text(int startOffset, int endOffset) const {
    // Without this check a range such as 5, 4 would give mid() a length of -1, which means
    // everything up to the end.
    if (startOffset > endOffset) return {};
    return edit()->text().mid(startOffset, endOffset - startOffset);
}

QString EditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const {
    return Stretch(edit()->text(), offset)
        .find(&QAccessibleTextInterface::textBeforeOffset, offset, boundaryType, startOffset,
              endOffset);
}

QString EditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const {
    return Stretch(edit()->text(), offset)
        .find(&QAccessibleTextInterface::textAfterOffset, offset, boundaryType, startOffset,
              endOffset);
}

QString EditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                     int* startOffset, int* endOffset) const {
    return Stretch(edit()->text(), offset)
        .find(&QAccessibleTextInterface::textAtOffset, offset, boundaryType, startOffset,
              endOffset);
}

int EditAccessible::characterCount() const {
    return static_cast<int>(edit()->text().size());
}

// The layout's x positions become widget coordinates by adding the line's left edge and taking off
// the scroll: x 10, next 17, line at 3 and scroll 4 give a left edge of 9 and a width of 7. The
// width is at least one pixel, and the result is in screen coordinates.
QRect EditAccessible::characterRect(int offset) const {
    const Edit* field = edit();
    const QRect line = field->lineRect();
    const int x = qRound(field->xOf(offset));
    const int next = qRound(field->xOf(offset + 1));
    const QRect rect(line.x() + x - field->hscroll_, line.y(), std::max(next - x, 1),
                     line.height());
    return QRect(field->mapToGlobal(rect.topLeft()), rect.size());
}

// Points outside the widget give -1; inside it only the horizontal coordinate chooses the
// position.
int EditAccessible::offsetAtPoint(const QPoint& point) const {
    const Edit* field = edit();
    const QPoint local = field->mapFromGlobal(point);
    if (!field->rect().contains(local)) return -1;
    return static_cast<int>(field->positionAt(local.x()));
}

// Works by moving the caret, which is not put back. The end is visited first so that the start has
// the last word on the scroll and the caret stays there.
void EditAccessible::scrollToSubstring(int startIndex, int endIndex) {
    edit()->setCursorPosition(endIndex);
    edit()->setCursorPosition(startIndex);
}

// The text has no attributes, so it is reported as one run from 0 to its end; an offset past the
// end stretches the run to reach it.
QString EditAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = std::max(characterCount(), offset);
    return {};
}

// Deletion is a replacement by nothing and insertion a replacement of an empty range, so all three
// edits share one path in the field.
void EditAccessible::deleteText(int startOffset, int endOffset) {
    edit()->replaceRange(startOffset, endOffset, QString());
}

void EditAccessible::insertText(int offset, const QString& text) {
    edit()->replaceRange(offset, offset, text);
}

void EditAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    edit()->replaceRange(startOffset, endOffset, text);
}

}  // namespace components
