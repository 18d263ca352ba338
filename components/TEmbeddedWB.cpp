#include "TEmbeddedWB.h"

#include <QWebEngineProfile>

#include "TWebPage.h"

TEmbeddedWB::TEmbeddedWB(QWidget *parent)
    : QWebEngineView(parent)
    , m_page(new TWebPage(QWebEngineProfile::defaultProfile(), this))
{
    setPage(m_page);
}

void TEmbeddedWB::Navigate2(const QUrl &url)
{
    load(url);
}
