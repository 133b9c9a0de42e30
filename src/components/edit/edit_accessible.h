#pragma once

#include <QAccessibleWidget>

namespace components {

class Edit;

// Makes the accessibility framework describe every Edit by an EditAccessible. The application
// calls it once, at start-up; a second call changes nothing.
void installEditAccessibility();

// What assistive technology reads and changes of an Edit: an editable text named by its
// caption label, with its text, caret and selection. The lookups by character, word, sentence,
// line or paragraph read only the stretch of the text around the offset they are asked about,
// so each answers at once however long the text (an item longer than that stretch is given as
// its part inside it). Offset -1 stands for the end of the text and -2 for the caret; an item
// looked for at the end of the text is the last one:
//   "abc def. Ghi", textAtOffset(12, Word)      -> "Ghi", 9..12
//   "abc def. Ghi", textAtOffset(3, Word)       -> " ", 3..4 (what lies between two words)
//   "abc def. Ghi", textBeforeOffset(9, Sentence) -> "abc def. ", 0..9
//   "120" with the caret at 1, textAtOffset(-2, Char) -> "2", 1..2
//   "120", textAtOffset(3, Char) -> "", 3..3; textAtOffset(4, Char) -> "", -1..-1
// An edit through it that fails (for want of memory) changes nothing and goes to the
// application's error report.
class EditAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit EditAccessible(Edit* edit);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text type, const QString& text) override;
    QAccessible::State state() const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    Edit* edit() const;
};

}  // namespace components
