#pragma once

#include <QAccessibleWidget>

class QLineEdit;

// A password field for assistive technology: a password text (so a screen reader echoes no typed
// key) whose text reads as the mask the field shows, one mask character per character, never the
// letters. Qt's own line edit reads as empty text there, so a screen reader said nothing useful of
// it; the text changes it reports are masked by TAccessibleUpdates.
class TPasswordEditAccessible final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit TPasswordEditAccessible(QLineEdit *edit);

    // Whether `object` is a line edit that hides what is typed.
    static bool isPasswordEdit(const QObject *object);
    // What the field shows for `text`: its mask character, once per character.
    static QString masked(const QLineEdit *edit, const QString &text);

    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    using QAccessibleWidget::text;

private:
    QLineEdit *lineEdit() const;
    QString shown() const;
};
