/*
 * Hosts the engine's view with its own page and either a profile it owns or one lent by another
 * browser. Host options live in one record, m_host: each setter changes it and then hands the
 * whole record to ApplyHostSettings, while painting reads it for the border. Windows the page asks
 * for become popups on the same profile with the same options.
 */
#include "TEmbeddedWB.h"

#include <QPainter>
#include <QWebEngineProfile>
#include <qdrawutil.h>

#include "TBrowserBehaviour.h"
#include "TBrowserProfile.h"
#include "TForm_Popup.h"
#include "TPageHold.h"
#include "TWebPage.h"
#include "BrowserLog.h"

TEmbeddedWB::TEmbeddedWB(QWidget *parent)
    : TEmbeddedWB(nullptr, parent)
{
}

// Member order matters: m_profile reads m_ownProfile, and the page is built on m_profile. With a
// lent profile, m_ownProfile stays null.
TEmbeddedWB::TEmbeddedWB(TBrowserProfile *profile, QWidget *parent)
    : QWebEngineView(parent)
    , m_ownProfile(profile ? nullptr : new TBrowserProfile)
    , m_profile(profile ? profile : m_ownProfile)
    , m_page(new TWebPage(m_profile, this))
{
    setPage(m_page);
    m_behaviour = new TBrowserBehaviour(this);
    ApplyHostSettings(m_host, *this);
}

TEmbeddedWB::~TEmbeddedWB()
{
    // Pages go before their profile: the profile's popups with it, this page first.
    delete m_page;
    m_page = nullptr;
    // Null for a browser on a lent profile, so deleting it does nothing and the lender's profile
    // lives on.
    delete m_ownProfile;
}

void TEmbeddedWB::Navigate2(const QUrl &url)
{
    load(url);
}

QWebEngineView *TEmbeddedWB::createWindow(QWebEnginePage::WebWindowType type)
{
    if (TPageHold::active()) {
        qCDebug(lcBrowser) << "pop-up window refused: a question holds the pages";
        return nullptr;
    }
    // A null result passes through: the cast below then yields null too, and no settings are
    // handed over.
    QWebEngineView *view = TForm_Popup::open(m_profile, type, this);
    // A popup's browser is hosted like this one.
    if (auto *browser = qobject_cast<TEmbeddedWB *>(view))
        browser->setHostSettings(m_host);
    return view;
}

void TEmbeddedWB::setHostSettings(const THostSettings &settings)
{
    m_host = settings;
    ApplyHostSettings(m_host, *this);
}

void TEmbeddedWB::setDownloadOptions(EmbeddedWB::TDownloadControlOptions options)
{
    m_host.DownloadOptions = options;
    ApplyHostSettings(m_host, *this);
}

void TEmbeddedWB::setUserInterfaceOptions(EmbeddedWB::TUserInterfaceOptions options)
{
    m_host.UserInterfaceOptions = options;
    ApplyHostSettings(m_host, *this);
}

void TEmbeddedWB::setHideBorders(bool on)
{
    m_host.HideBorders = on;
    ApplyHostSettings(m_host, *this);
}

void TEmbeddedWB::setHideScrollBars(bool on)
{
    m_host.HideScrollBars = on;
    ApplyHostSettings(m_host, *this);
}

void TEmbeddedWB::setDisableRightClickMenu(bool on)
{
    m_host.DisableRightClickMenu = on;
    ApplyHostSettings(m_host, *this);
}

void TEmbeddedWB::setEnableDDE(bool on)
{
    m_host.EnableDDE = on;
    ApplyHostSettings(m_host, *this);
}

void TEmbeddedWB::setReplaceCaption(bool on)
{
    m_host.ReplaceCaption = on;
    ApplyHostSettings(m_host, *this);
}

void TEmbeddedWB::paintEvent(QPaintEvent *event)
{
    // The view paints first, so the panel lands on top of it.
    QWebEngineView::paintEvent(event);
    if (!m_host.showsBorder())
        return;
    // The classic sunken client edge, in the space the margins leave around the page.
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), true);
}
