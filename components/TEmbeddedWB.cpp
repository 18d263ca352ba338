/*
 * Ties an engine view to its page, its behaviour object and a profile that is either its own or
 * borrowed. Windows requested by a page open as popups on the same profile.
 */
#include "TEmbeddedWB.h"

#include <QWebEngineProfile>

#include "TBrowserBehaviour.h"
#include "TBrowserProfile.h"
#include "TForm_Popup.h"
#include "TWebPage.h"

TEmbeddedWB::TEmbeddedWB(QWidget *parent)
    : TEmbeddedWB(nullptr, parent)
{
}

TEmbeddedWB::TEmbeddedWB(TBrowserProfile *profile, QWidget *parent)
    : QWebEngineView(parent)
    , m_ownProfile(profile ? nullptr : new TBrowserProfile)
    , m_profile(profile ? profile : m_ownProfile)
    , m_page(new TWebPage(m_profile, this))
{
    setPage(m_page);
    m_behaviour = new TBrowserBehaviour(this);
}

TEmbeddedWB::~TEmbeddedWB()
{
    // Pages go before their profile: the profile's popups with it, this page first.
    delete m_page;
    m_page = nullptr;
    // Null when the profile was passed in, so the delete does nothing and the borrowed profile
    // lives on.
    delete m_ownProfile;
}

void TEmbeddedWB::Navigate2(const QUrl &url)
{
    load(url);
}

QWebEngineView *TEmbeddedWB::createWindow(QWebEnginePage::WebWindowType type)
{
    return TForm_Popup::open(m_profile, type, this);
}
