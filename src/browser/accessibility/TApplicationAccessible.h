#pragma once

#include <QAccessibleObject>
#include <QList>

// The program for assistive technology: Qt's own application interface, less the windows the
// engine draws its pages in off screen. Each view of a page keeps such a window (titled
// "Offscreen"), never shown itself; a screen reader listed it as an invisible frame of its own.
class TApplicationAccessible final : public QAccessibleApplication
{
public:
    TApplicationAccessible() = default;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

private:
    QList<QAccessibleInterface *> windows() const;
};
