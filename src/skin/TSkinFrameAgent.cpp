#include "TSkinFrameAgent.h"

#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "WindowManager.h"

TSkinFrameAgent::TSkinFrameAgent(QWidget *window, Qt::WindowFlags flags)
    : m_window(window)
    , m_flags(flags)
{
}

bool TSkinFrameAgent::isFixedSize() const
{
    return m_window->minimumSize() == m_window->maximumSize();
}

bool TSkinFrameAgent::canMinimise() const
{
    // On a bare X server nothing could bring a minimised window back.
    return (m_flags & Qt::WindowMinimizeButtonHint) && HasWindowManager();
}

bool TSkinFrameAgent::canMaximise() const
{
    return (m_flags & Qt::WindowMaximizeButtonHint) && !isFixedSize();
}

bool TSkinFrameAgent::expectsActivation() const
{
    return !m_window->testAttribute(Qt::WA_ShowWithoutActivating)
           && !(m_window->windowFlags() & Qt::WindowDoesNotAcceptFocus)
           && !(m_window->windowState() & Qt::WindowMinimized);
}

void TSkinFrameAgent::placeWhenShown()
{
    // A window framed on its way to the screen gets its final size afterwards.
    if (m_window->isVisible())
        placeUnplacedWindow();
    else
        m_placementPending = true;
}

void TSkinFrameAgent::placeUnplacedWindow()
{
    // Left to itself the window manager would place the window where Qt cannot learn it; place it
    // as a dialog is placed: centred over its parent window, or on its screen.
    if (m_window->testAttribute(Qt::WA_Moved) || qobject_cast<QDialog *>(m_window)
        || (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QWidget *parent = m_window->parentWidget() ? m_window->parentWidget()->window() : nullptr;
    const QRect area = parent && parent->isVisible() ? parent->geometry() : m_window->screen()->availableGeometry();
    QRect outer(QPoint(), m_window->size());
    outer.moveCenter(area.center());
    m_window->move(outer.topLeft());
}

void TSkinFrameAgent::toggleMaximised()
{
    if (!canMaximise())
        return;
    if (m_window->windowState() & Qt::WindowMaximized)
        m_window->showNormal();
    else
        m_window->showMaximized();
}

void TSkinFrameAgent::startMove(QWidget *grip, const QPoint &pressOrigin)
{
    if (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    QWindow *handle = m_window->windowHandle();
    if (!handle)
        return;
    // Without a window manager (the platform says so by refusing) the window is moved by hand.
    if (!TPointerMoveResize::systemMove(handle))
        m_byPointer.start(grip, {}, QGuiApplication::mouseButtons() & Qt::LeftButton ? pressOrigin : QCursor::pos());
}

void TSkinFrameAgent::startResize(Qt::Edges edges, QWidget *grip, std::optional<QPoint> pressOrigin)
{
    if (isFixedSize() || (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    QWindow *handle = m_window->windowHandle();
    if (!handle)
        return;
    if (!TPointerMoveResize::systemResize(handle, edges)) {
        // From a press, or from the window menu with no button held.
        const bool pressed = pressOrigin && (QGuiApplication::mouseButtons() & Qt::LeftButton);
        m_byPointer.start(grip, edges, pressed ? *pressOrigin : QCursor::pos());
    }
}

void TSkinFrameAgent::stopDragging()
{
    m_byPointer.stop();
}

void TSkinFrameAgent::nativeWindowEvent(QWindow *handle, const QEvent *event)
{
    if (event->type() == QEvent::Show) {
        m_mapped.shown(handle);
    } else if (event->type() == QEvent::Expose
               && m_mapped.exposed(handle, !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))) {
        m_noWindowManager.exposed(expectsActivation());
    }
}

void TSkinFrameAgent::shown()
{
    if (m_placementPending) {
        m_placementPending = false;
        placeUnplacedWindow();
    }
    m_noWindowManager.stateChanged(Qt::WindowNoState);
}

void TSkinFrameAgent::hidden()
{
    m_byPointer.stop();
    m_noWindowManager.hidden();
}

void TSkinFrameAgent::movedOrResized(const QEvent *event)
{
    // The program's own moves and resizes (not the window system's reports) while it is mapped.
    if (!event->spontaneous())
        m_mapped.movedByProgram(m_window->geometry());
}

void TSkinFrameAgent::stateChanged(Qt::WindowStates oldState)
{
    m_byPointer.stop();
    m_noWindowManager.stateChanged(oldState);
}
