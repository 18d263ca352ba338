/*
 * Builds a filled panel with a title, a hint and a reload button, hidden until showOver() lays it
 * over a page, raises it and gives the button the keyboard. A filter on the parent, which must not
 * be null, refits the panel at each resize. A click only emits reloadRequested(); the panel
 * neither reloads nor hides itself.
 */
#include "TPageStoppedNotice.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TPageStoppedNotice::TPageStoppedNotice(QWidget *parent)
    : QFrame(parent)
    , m_reload(new QPushButton(QStringLiteral("重新加载"), this))
{
    setObjectName(QStringLiteral("PageStoppedNotice"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    m_reload->setObjectName(QStringLiteral("Button_Reload"));
    m_reload->setCursor(Qt::PointingHandCursor);

    auto *title = new QLabel(QStringLiteral("页面已停止运行"), this);
    title->setObjectName(QStringLiteral("Label_Stopped"));
    QFont big = title->font();
    big.setPixelSize(22);
    title->setFont(big);
    auto *hint = new QLabel(QStringLiteral("显示此页面的进程多次意外退出。"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(hint, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(m_reload, 0, Qt::AlignHCenter);
    layout->addStretch();

    connect(m_reload, &QPushButton::clicked, this, &TPageStoppedNotice::reloadRequested);
    parent->installEventFilter(this);
    // Hidden explicitly, the panel does not appear along with its parent.
    hide();
}

void TPageStoppedNotice::showOver(QWidget *page)
{
    // Positions are in the parent's coordinates: the parent's own area starts at (0, 0), while a
    // sibling's geometry() carries its offset.
    setGeometry(page == parentWidget() ? page->rect() : page->geometry());
    show();
    raise();
    m_reload->setFocus();
}

bool TPageStoppedNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QFrame::eventFilter(watched, event);
}
