/*
 * Holds the geometry from each show until the first expose, letting the program's own moves
 * replace it meanwhile.
 */
#include "TMappedGeometry.h"

#include <QWindow>

void TMappedGeometry::shown(const QWindow *handle)
{
    m_geometry = handle->geometry();
    m_pending = true;
}

void TMappedGeometry::movedByProgram(const QRect &geometry)
{
    if (m_pending)
        m_geometry = geometry;
}

bool TMappedGeometry::exposed(QWindow *handle, bool keepsItsPlace)
{
    if (!m_pending || !handle->isExposed())
        return false;
    // Cleared first, so later exposes leave the window alone.
    m_pending = false;
    if (keepsItsPlace && handle->geometry() != m_geometry)
        handle->setGeometry(m_geometry);
    return true;
}
