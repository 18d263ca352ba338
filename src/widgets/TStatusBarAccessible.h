#pragma once

#include <QAccessibleWidget>
#include <QHash>

class TStatusBar;

// What assistive technology sees of a TStatusBar: a status bar whose children are its visible
// panels, each a static text a screen reader can read (the clock included).
class TStatusBarAccessible final : public QAccessibleWidget
{
public:
    explicit TStatusBarAccessible(TStatusBar *bar);
    ~TStatusBarAccessible() override;

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    // The interface of the bar's panel `panel`; null when the panel is not shown (zero width) or
    // nobody asked for the bar's interface yet.
    static QAccessibleInterface *panelInterface(TStatusBar *bar, int panel);

private:
    TStatusBar *bar() const;
    QList<int> shownPanels() const;
    QAccessibleInterface *panel(int panel) const;

    mutable QHash<int, QAccessible::Id> m_panels;
};
