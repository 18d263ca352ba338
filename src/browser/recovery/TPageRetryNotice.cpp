#include "TPageRetryNotice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TPageRetryNotice::TPageRetryNotice(QWidget *page)
    : TPageStrip(page)
    , m_text(new QLabel(this))
    , m_retry(new QPushButton(QStringLiteral("重试"), this))
{
    setObjectName(QStringLiteral("PageRetryNotice"));
    m_text->setObjectName(QStringLiteral("Label_Notice"));
    m_text->setForegroundRole(QPalette::ToolTipText);
    m_text->setTextFormat(Qt::PlainText);
    m_retry->setObjectName(QStringLiteral("Button_Retry"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_retry);

    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        if (--m_seconds <= 0)
            m_tick.stop();
        showRemaining();
    });
    connect(m_retry, &QPushButton::clicked, this, &TPageRetryNotice::retryRequested);
    connect(this, &TPageRetryNotice::retryRequested, &m_tick, &QTimer::stop);
}

void TPageRetryNotice::showRetry(const QString &what, int seconds)
{
    m_what = what;
    m_seconds = seconds;
    showRemaining();
    m_tick.start();
    showAbovePage();
}

void TPageRetryNotice::showRetrying()
{
    m_tick.stop();
    m_seconds = 0;
    showRemaining();
}

void TPageRetryNotice::showRemaining()
{
    m_text->setText(m_seconds > 0 ? QStringLiteral("%1将在 %2 秒后重试。").arg(m_what).arg(m_seconds)
                                  : QStringLiteral("%1正在重试…").arg(m_what));
    // Named by its text before it shows: that is what a screen reader reads as it appears. A new
    // name is read out only of what has the keyboard, so the countdown is not read at each second.
    setAccessibleName(m_text->text());
}
