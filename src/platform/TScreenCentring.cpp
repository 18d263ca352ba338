#include "TScreenCentring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "OuterGeometry.h"

TScreenCentring::TScreenCentring(QWidget *window)
    : m_window(window)
{
}

QScreen *TScreenCentring::screen() const
{
    return m_over ? m_over.data() : QGuiApplication::primaryScreen();
}

void TScreenCentring::centre()
{
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    // From the window's fixed size, not its current geometry: Qt can still be applying an earlier
    // report of where the window was and how big it was.
    m_margins = WindowFrameMargins(m_window);
    QRect outer(QPoint(), m_window->minimumSize().grownBy(m_margins));
    outer.moveCenter(screen->geometry().center());
    const QPoint client = outer.topLeft() + QPoint(m_margins.left(), m_margins.top());
    // The window itself is placed: QWidget::move() would take off the frame as Qt last read it.
    if (QWindow *handle = m_window->windowHandle(); handle && m_window->isVisible())
        handle->setPosition(client);
    else
        m_window->move(client);
}

void TScreenCentring::shown()
{
    // Asked before the window takes the keyboard itself.
    const QWindow *over = QGuiApplication::focusWindow();
    m_over = over && over != m_window->windowHandle() ? over->screen() : nullptr;
    m_centredOnActivation = false;
    centre();
}

void TScreenCentring::handle(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        if (event->spontaneous() && WindowFrameMargins(m_window) != m_margins)
            centre();
        break;
    case QEvent::ActivationChange:
        if (m_window->isActiveWindow() && !m_centredOnActivation) {
            m_centredOnActivation = true;
            centre();
        }
        break;
    default:
        break;
    }
}
