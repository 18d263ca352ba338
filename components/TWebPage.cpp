#include "TWebPage.h"

TWebPage::TWebPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
}
