#include "TPageStrip.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>

TPageStrip::TPageStrip(QWidget *page)
    : QFrame(page->parentWidget() ? page->parentWidget() : page)
    , m_page(page)
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    // Hidden before any layout takes it: a layout shows the widgets it is given unless told not to.
    hide();
}

QBoxLayout *TPageStrip::pageLayout() const
{
    if (!m_page || parentWidget() == m_page)
        return nullptr;
    auto *layout = qobject_cast<QBoxLayout *>(parentWidget()->layout());
    if (!layout || layout->direction() != QBoxLayout::TopToBottom || layout->indexOf(m_page) < 0)
        return nullptr;
    return layout;
}

void TPageStrip::showAbovePage()
{
    if (!m_page)
        return;
    // Taken into the layout only now: a strip that never shows costs the page's layout nothing.
    if (QBoxLayout *layout = pageLayout()) {
        const int above = layout->indexOf(this);
        if (above < 0 || above != layout->indexOf(m_page) - 1) {
            layout->removeWidget(this);
            layout->insertWidget(layout->indexOf(m_page), this);
        }
    } else {
        // No layout to take room in: it lies over the page's top.
        m_overPage = true;
        m_page->installEventFilter(this);
        placeOverPage();
        raise();
    }
    show();
}

void TPageStrip::placeOverPage()
{
    const QPoint topLeft = m_page == parentWidget() ? QPoint() : m_page->pos();
    setGeometry(QRect(topLeft, QSize(m_page->width(), sizeHint().height())));
}

bool TPageStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (m_overPage && watched == m_page && (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        && !isHidden())
        placeOverPage();
    return QFrame::eventFilter(watched, event);
}

void TPageStrip::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Closed, or gone with the next load, while it had the keyboard: the keyboard goes back to the
    // page, not on to whatever follows in the window.
    if (isHidden() && m_page && isAncestorOf(QApplication::focusWidget()))
        m_page->setFocus(Qt::OtherFocusReason);
}
