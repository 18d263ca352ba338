#include "TPageReloadedNotice.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TPageReloadedNotice::TPageReloadedNotice(QWidget *page)
    : QFrame(page->parentWidget() ? page->parentWidget() : page)
    , m_page(page)
    , m_close(new QPushButton(QStringLiteral("关闭"), this))
{
    setObjectName(QStringLiteral("PageReloadedNotice"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    m_close->setObjectName(QStringLiteral("Button_Close"));
    // Says what it closes when heard on its own, as the screen reader's Tab gives it.
    m_close->setAccessibleName(QStringLiteral("关闭此提示"));

    auto *text = new QLabel(QStringLiteral("此页面已停止运行，已重新加载。"), this);
    text->setObjectName(QStringLiteral("Label_Reloaded"));
    text->setForegroundRole(QPalette::ToolTipText);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(text, 1);
    layout->addWidget(m_close);

    connect(m_close, &QPushButton::clicked, this, &QWidget::hide);
    page->installEventFilter(this);
    hide();
}

void TPageReloadedNotice::showOverPage()
{
    place();
    show();
    raise();
}

void TPageReloadedNotice::place()
{
    const QPoint topLeft = m_page == parentWidget() ? QPoint() : m_page->pos();
    setGeometry(QRect(topLeft, QSize(m_page->width(), sizeHint().height())));
}

bool TPageReloadedNotice::eventFilter(QObject *watched, QEvent *event)
{
    // Placed only while shown (showOverPage places it): its size lays out its text, which loads
    // fonts, and the page's first resize comes in the middle of the engine's start.
    if (watched == m_page && (event->type() == QEvent::Resize || event->type() == QEvent::Move) && !isHidden())
        place();
    return QFrame::eventFilter(watched, event);
}
