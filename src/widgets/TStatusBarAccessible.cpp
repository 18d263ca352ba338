/*
 * Presents the bar to assistive technology as a parent of its visible panels. Child indexes count
 * only panels that have a width, while panel indexes count them all; shownPanels() maps one to the
 * other afresh on each call, because widths change with the bar's size and texts. Panel interfaces
 * are made on first request and found again by their registered id.
 */
#include "TStatusBarAccessible.h"

#include "TStatusBar.h"
#include "TStatusPanelAccessible.h"

TStatusBarAccessible::TStatusBarAccessible(TStatusBar *bar)
    : QAccessibleWidget(bar, QAccessible::StatusBar)
{
}

TStatusBarAccessible::~TStatusBarAccessible()
{
    // Registered interfaces are held by QAccessible, and a panel has no object whose destruction
    // would remove them, so they are deleted by id here.
    for (QAccessible::Id id : std::as_const(m_panels))
        QAccessible::deleteAccessibleInterface(id);
}

TStatusBar *TStatusBarAccessible::bar() const
{
    return static_cast<TStatusBar *>(widget());
}

QList<int> TStatusBarAccessible::shownPanels() const
{
    // A panel of no width shows nothing; it is no text to read.
    QList<int> shown;
    for (int i = 0; i < bar()->panelCount(); ++i)
        if (bar()->panelRect(i).width() > 0)
            shown << i;
    return shown;
}

// An entry stays when its panel is hidden or the bar gets fewer panels; the interface checks its
// own index in isValid().
QAccessibleInterface *TStatusBarAccessible::panel(int panel) const
{
    auto it = m_panels.constFind(panel);
    if (it != m_panels.constEnd())
        return QAccessible::accessibleInterface(*it);
    auto *iface = new TStatusPanelAccessible(bar(), panel);
    m_panels.insert(panel, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

QString TStatusBarAccessible::text(QAccessible::Text t) const
{
    // Qt's generic interface leaves the bar unnamed (measured with Qt 6.4); it has a name of its own.
    if (t == QAccessible::Name)
        return widget()->accessibleName();
    return QAccessibleWidget::text(t);
}

int TStatusBarAccessible::childCount() const
{
    return int(shownPanels().size());
}

QAccessibleInterface *TStatusBarAccessible::child(int index) const
{
    const QList<int> shown = shownPanels();
    // With panel widths 50, 0 and 80, child 1 is panel 2.
    return index >= 0 && index < shown.size() ? panel(shown.at(index)) : nullptr;
}

// Looks ids up without creating interfaces; a panel nobody has asked for has id 0 and is skipped.
int TStatusBarAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const QList<int> shown = shownPanels();
    for (int i = 0; i < shown.size(); ++i)
        if (m_panels.value(shown.at(i)) && QAccessible::accessibleInterface(m_panels.value(shown.at(i))) == child)
            return i;
    return -1;
}

// The point is in screen coordinates, as are the panels' rectangles.
QAccessibleInterface *TStatusBarAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface *c = child(i);
        if (c->rect().contains(x, y))
            return c;
    }
    return nullptr;
}

QAccessibleInterface *TStatusBarAccessible::panelInterface(TStatusBar *bar, int panel)
{
    // The range is checked first because panelRect() indexes the widths without a check of its
    // own.
    if (panel < 0 || panel >= bar->panelCount() || bar->panelRect(panel).width() <= 0)
        return nullptr;
    // The cast gives null when the bar's interface is of another kind or there is none.
    auto *iface = dynamic_cast<TStatusBarAccessible *>(QAccessible::queryAccessibleInterface(bar));
    return iface ? iface->TStatusBarAccessible::panel(panel) : nullptr;
}
