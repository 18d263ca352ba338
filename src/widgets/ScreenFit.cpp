/*
 * Shrinks declared sizes to an area and shifts declared bounds into it.
 */
#include "ScreenFit.h"

#include <QtGlobal>

QSize FitMinimumSize(const QSize &declared, const QSize &area)
{
    if (area.isEmpty())
        return declared;
    return declared.boundedTo(area);
}

QRect FitBounds(const QRect &declared, const QRect &area)
{
    if (area.isEmpty())
        return declared;
    // Shrinking comes first, so the moves below can always succeed. In a 960x540 area at 0,0,
    // bounds of 1200x500 at 100,50 become 960x500 at 0,40.
    QRect fitted(declared.topLeft(), declared.size().boundedTo(area.size()));
    if (fitted.right() > area.right())
        fitted.moveRight(area.right());
    if (fitted.bottom() > area.bottom())
        fitted.moveBottom(area.bottom());
    if (fitted.left() < area.left())
        fitted.moveLeft(area.left());
    if (fitted.top() < area.top())
        fitted.moveTop(area.top());
    return fitted;
}
