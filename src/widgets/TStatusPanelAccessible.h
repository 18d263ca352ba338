/*
 * Presents one status bar panel to assistive technology as a childless item with a text of its
 * own. Qt reaches the item through QAccessibleInterface and its text through interface_cast. The
 * bar is held by a guarded pointer and the panel by a number, so an instance can outlive the bar
 * it describes. Requests to edit, select or scroll are ignored.
 */
#pragma once

#include <QAccessibleInterface>
#include <QPointer>

class TStatusBar;

// One panel of a TStatusBar for assistive technology: a read-only static text.
class TStatusPanelAccessible final : public QAccessibleInterface, public QAccessibleTextInterface
{
public:
    TStatusPanelAccessible(TStatusBar *bar, int panel);

    bool isValid() const override;
    QObject *object() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override;
    // A QAccessibleInterface pointer does not lead to the second base class by itself; Qt asks
    // here for the text interface.
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface: the panel's text, which cannot be selected or edited.
    void selection(int, int *startOffset, int *endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    QString panelText() const;

    // Becomes null when the bar is destroyed, while Qt may still hold this interface, so code that
    // uses it has to allow for null.
    QPointer<TStatusBar> m_bar;
    int m_panel;
};
