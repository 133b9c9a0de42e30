#include "edit_accessible.h"

#include <QTextBoundaryFinder>
#include <algorithm>

#include "components/edit.h"
#include "components/handler.h"
#include "edit_stretch.h"

namespace components {

namespace {

QAccessibleInterface* editFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(Edit::staticMetaObject.className()) && object->isWidgetType())
        return new EditAccessible(static_cast<Edit*>(object));
    return nullptr;
}

// A piece [start, end) of the text; start == end == -1 for an offset outside it.
struct Item {
    qsizetype start;
    qsizetype end;
};

// The item of the given kind that holds the unit at offset (0 <= offset < size), as far as it
// lies in the stretch looked at around offset. Words are what the toolkit's boundary finder
// marks as the start or end of one, with what lies between two words an item of its own; a
// line runs to its line feed and takes it in.
Item itemAt(const QString& text, qsizetype offset, QAccessible::TextBoundaryType type) {
    const auto [first, last] = surroundings(text, offset);
    const QStringView stretch = QStringView(text).mid(first, last - first);
    const qsizetype local = offset - first;
    qsizetype start = 0;
    qsizetype end = stretch.size();
    const auto boundaryAt = [&](qsizetype position) {
        if (position <= local) {
            start = std::max(start, position);
        } else {
            end = std::min(end, position);
        }
    };
    if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
        if (local > 0) {
            const qsizetype feed = stretch.lastIndexOf(u'\n', local - 1);
            if (feed >= 0) boundaryAt(feed + 1);
        }
        const qsizetype feed = stretch.indexOf(u'\n', local);
        if (feed >= 0) boundaryAt(feed + 1);
        return {first + start, first + end};
    }
    const QTextBoundaryFinder::BoundaryType kind =
        type == QAccessible::CharBoundary   ? QTextBoundaryFinder::Grapheme
        : type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                            : QTextBoundaryFinder::Sentence;
    QTextBoundaryFinder finder(kind, stretch.data(), stretch.size());
    for (qsizetype position = finder.toNextBoundary(); position >= 0;
         position = finder.toNextBoundary()) {
        const bool wordEdge = (finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem |
                                                           QTextBoundaryFinder::EndOfItem)) != 0;
        if (kind != QTextBoundaryFinder::Word || wordEdge) boundaryAt(position);
    }
    return {first + start, first + end};
}

// The item a lookup at offset (0 <= offset <= size) stands on. At the end of the text that is
// the last item, save that no character stands there and an empty line follows a last line
// feed.
Item itemOn(const QString& text, qsizetype offset, QAccessible::TextBoundaryType type) {
    const qsizetype size = text.size();
    if (offset == size) {
        const bool lines =
            type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary;
        if (size == 0 || type == QAccessible::CharBoundary || (lines && text.at(size - 1) == u'\n'))
            return {size, size};
        return itemAt(text, size - 1, type);
    }
    return itemAt(text, offset, type);
}

enum class Side { Before, At, After };

// The answer to a lookup by boundary: the item at offset, or the one before or after it
// (nothing, at the start or end of the text, where there is none). Offset -1 is the end of the
// text and -2 the caret; any other offset outside the text is an error.
QString lookUp(const QString& text, int caret, int offset, QAccessible::TextBoundaryType type,
               Side side, int* startOffset, int* endOffset) {
    const qsizetype size = text.size();
    const qsizetype at = offset == -2 ? caret : offset == -1 ? size : offset;
    if (at < 0 || at > size) {
        *startOffset = *endOffset = -1;
        return {};
    }
    Item item{0, size};
    if (type == QAccessible::NoBoundary) {
        if (side != Side::At) item = side == Side::Before ? Item{0, 0} : Item{size, size};
    } else {
        item = itemOn(text, at, type);
        if (side == Side::Before) {
            const qsizetype end = item.start;
            item = end == 0 ? Item{0, 0} : itemAt(text, end - 1, type);
            item.end = std::min(item.end, end);
        } else if (side == Side::After) {
            const qsizetype start = item.end;
            item = start >= size ? Item{size, size} : itemAt(text, start, type);
            item.start = std::max(item.start, start);
        }
    }
    *startOffset = static_cast<int>(item.start);
    *endOffset = static_cast<int>(item.end);
    return text.mid(item.start, item.end - item.start);
}

}  // namespace

void installEditAccessibility() {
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
    replaceText(0, characterCount(), text);
}

QAccessible::State EditAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.selectableText = true;
    return state;
}

void EditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !edit()->hasSelectedText()) return;
    *startOffset = edit()->selectionStart();
    *endOffset = edit()->selectionEnd();
}

int EditAccessible::selectionCount() const {
    return edit()->hasSelectedText() ? 1 : 0;
}

void EditAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void EditAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) edit()->deselect();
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
    if (startOffset > endOffset) return {};
    return edit()->text().mid(startOffset, endOffset - startOffset);
}

QString EditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const {
    return lookUp(edit()->text(), edit()->cursorPosition(), offset, boundaryType, Side::Before,
                  startOffset, endOffset);
}

QString EditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const {
    return lookUp(edit()->text(), edit()->cursorPosition(), offset, boundaryType, Side::After,
                  startOffset, endOffset);
}

QString EditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                     int* startOffset, int* endOffset) const {
    return lookUp(edit()->text(), edit()->cursorPosition(), offset, boundaryType, Side::At,
                  startOffset, endOffset);
}

int EditAccessible::characterCount() const {
    return static_cast<int>(edit()->text().size());
}

QRect EditAccessible::characterRect(int offset) const {
    const QRect rect = edit()->characterRect(offset);
    return QRect(edit()->mapToGlobal(rect.topLeft()), rect.size());
}

int EditAccessible::offsetAtPoint(const QPoint& point) const {
    return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
}

void EditAccessible::scrollToSubstring(int startIndex, int endIndex) {
    edit()->setCursorPosition(endIndex);
    edit()->setCursorPosition(startIndex);
}

QString EditAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = std::max(characterCount(), offset);
    return {};
}

// The bridge that calls these is the toolkit's: a failure goes to the error report from here.
void EditAccessible::deleteText(int startOffset, int endOffset) {
    callHandler([&] { edit()->replaceRange(startOffset, endOffset, QString()); });
}

void EditAccessible::insertText(int offset, const QString& text) {
    callHandler([&] { edit()->replaceRange(offset, offset, text); });
}

void EditAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    callHandler([&] { edit()->replaceRange(startOffset, endOffset, text); });
}

}  // namespace components
