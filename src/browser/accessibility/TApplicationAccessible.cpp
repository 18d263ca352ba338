/*
 * Offers assistive technology Qt's list of application windows without those drawn elsewhere. The
 * count, the lookup by index and the reverse lookup all go through windows(), so their indexes
 * agree.
 */
#include "TApplicationAccessible.h"

#include <QQuickRenderControl>
#include <QQuickWindow>

namespace {

// A window that is drawn into another one, or never shown: the engine's off-screen page windows.
bool drawnElsewhere(const QAccessibleInterface *window)
{
    // Windows that are not Qt Quick windows give null here and stay in the list.
    auto *quick = qobject_cast<QQuickWindow *>(window->object());
    return quick && (!quick->isVisible() || QQuickRenderControl::renderWindowFor(quick));
}

} // namespace

// Built anew at each call, because windows are shown and hidden in between.
QList<QAccessibleInterface *> TApplicationAccessible::windows() const
{
    QList<QAccessibleInterface *> list;
    // The base class is named explicitly: the override calls windows() and would recurse without
    // end.
    const int count = QAccessibleApplication::childCount();
    for (int i = 0; i < count; ++i) {
        QAccessibleInterface *window = QAccessibleApplication::child(i);
        if (window && !drawnElsewhere(window))
            list.append(window);
    }
    return list;
}

int TApplicationAccessible::childCount() const
{
    return int(windows().size());
}

QAccessibleInterface *TApplicationAccessible::child(int index) const
{
    const QList<QAccessibleInterface *> list = windows();
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

int TApplicationAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return int(windows().indexOf(const_cast<QAccessibleInterface *>(child)));
}
