#include "TLoadingStrip.h"

#include <QEvent>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

TLoadingStrip::TLoadingStrip(QWebEngineView *view)
    : QProgressBar(view)
{
    setObjectName(QStringLiteral("LoadingStrip"));
    setAccessibleName(QStringLiteral("正在加载"));
    setTextVisible(false);
    // No amount is known until the server answers: the strip runs, as a busy indicator.
    setRange(0, 0);
    setFocusPolicy(Qt::NoFocus);
    // It shows that the page is coming; the page under it stays the user's.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_showLater.setSingleShot(true);
    m_showLater.setInterval(ShowAfterMs);
    connect(&m_showLater, &QTimer::timeout, this, [this] {
        place();
        show();
        raise();
    });
    connect(view->page(), &QWebEnginePage::loadingChanged, this, &TLoadingStrip::loadingChanged);
    view->installEventFilter(this);
    hide();
}

void TLoadingStrip::loadingChanged(const QWebEngineLoadingInfo &info)
{
    if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus) {
        m_showLater.stop();
        hide();
        return;
    }
    m_showLater.start();
}

void TLoadingStrip::place()
{
    setGeometry(0, 0, parentWidget()->width(), Height);
}

bool TLoadingStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QProgressBar::eventFilter(watched, event);
}
