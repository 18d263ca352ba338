/*
 * Presents a line edit to assistive technology with its text replaced by mask characters. The
 * text, count and geometry queries all start from shown(), which passes the field's text through
 * masked(), so the letters stay out of their answers. Cursor and selection calls go straight to
 * the line edit, whose offsets match because masking keeps the length, except in NoEcho mode,
 * where the shown text is empty.
 */
#include "TPasswordEditAccessible.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>

TPasswordEditAccessible::TPasswordEditAccessible(QLineEdit *edit)
    : QAccessibleWidget(edit, QAccessible::EditableText)
{
}

bool TPasswordEditAccessible::isPasswordEdit(const QObject *object)
{
    auto *edit = qobject_cast<const QLineEdit *>(object);
    // Any mode but Normal counts, so NoEcho and PasswordEchoOnEdit fields are included.
    return edit && edit->echoMode() != QLineEdit::Normal;
}

QString TPasswordEditAccessible::masked(const QLineEdit *edit, const QString &text)
{
    if (edit->echoMode() == QLineEdit::Normal)
        return text;
    if (edit->echoMode() == QLineEdit::NoEcho)
        return QString();
    // The style returns the mask character as an integer code, which QChar turns into a character.
    const QChar mask(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit));
    return QString(text.size(), mask);
}

QLineEdit *TPasswordEditAccessible::lineEdit() const
{
    // The cast holds because the constructor accepts only a QLineEdit.
    return static_cast<QLineEdit *>(widget());
}

QString TPasswordEditAccessible::shown() const
{
    return masked(lineEdit(), lineEdit()->text());
}

QAccessible::State TPasswordEditAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    // Read from the field on each query, so a later change of echo mode or read-only shows up
    // here.
    s.passwordEdit = lineEdit()->echoMode() != QLineEdit::Normal;
    s.editable = !lineEdit()->isReadOnly();
    s.readOnly = lineEdit()->isReadOnly();
    s.selectableText = true;
    return s;
}

void *TPasswordEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Clients find the text methods through this cast; other interface types are left to the base
    // class.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

void TPasswordEditAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // A line edit has at most one selection, so any index but 0 reports the empty range 0, 0.
    if (selectionIndex == 0 && lineEdit()->hasSelectedText()) {
        *startOffset = lineEdit()->selectionStart();
        *endOffset = *startOffset + int(lineEdit()->selectedText().size());
    }
}

int TPasswordEditAccessible::selectionCount() const
{
    return lineEdit()->hasSelectedText() ? 1 : 0;
}

void TPasswordEditAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void TPasswordEditAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        lineEdit()->deselect();
}

void TPasswordEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // The line edit wants a start and a length: offsets 2 and 5 become start 2, length 3.
    if (selectionIndex == 0)
        lineEdit()->setSelection(startOffset, endOffset - startOffset);
}

int TPasswordEditAccessible::cursorPosition() const
{
    return lineEdit()->cursorPosition();
}

void TPasswordEditAccessible::setCursorPosition(int position)
{
    lineEdit()->setCursorPosition(position);
}

QString TPasswordEditAccessible::text(int startOffset, int endOffset) const
{
    const QString text = shown();
    // A negative or too large end means the end of the text. It is settled before the start is
    // clamped to it, so with 8 characters text(6, -1) yields the last two.
    if (endOffset < 0 || endOffset > text.size())
        endOffset = int(text.size());
    startOffset = qBound(0, startOffset, endOffset);
    return text.mid(startOffset, endOffset - startOffset);
}

int TPasswordEditAccessible::characterCount() const
{
    return int(shown().size());
}

// The mask characters are all one width, drawn from the left of the field's text area.
QRect TPasswordEditAccessible::characterRect(int offset) const
{
    const QString text = shown();
    if (offset < 0 || offset >= text.size())
        return QRect();
    const QFontMetrics metrics(lineEdit()->font());
    const QRect area = lineEdit()->contentsRect();
    const int x = area.left() + metrics.horizontalAdvance(text.left(offset));
    const QRect local(x, area.top(), metrics.horizontalAdvance(text.at(offset)), area.height());
    // Accessibility clients expect screen coordinates, hence the mapping of the corner.
    return QRect(lineEdit()->mapToGlobal(local.topLeft()), local.size());
}

int TPasswordEditAccessible::offsetAtPoint(const QPoint &point) const
{
    const QString text = shown();
    // Compares screen rectangles, so the point must be in screen coordinates too; a miss gives -1.
    for (int i = 0; i < text.size(); ++i)
        if (characterRect(i).contains(point))
            return i;
    return -1;
}

QString TPasswordEditAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = offset;
    return QString();
}
