#include "TPageReloadedNotice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TPageReloadedNotice::TPageReloadedNotice(QWidget *page)
    : TPageStrip(page)
    , m_close(new QPushButton(QStringLiteral("关闭"), this))
{
    setObjectName(QStringLiteral("PageReloadedNotice"));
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
}
