#include "TEmbeddedWB.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <utility>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <qdrawutil.h>

#include "TBrowserFeatures.h"
#include "TBrowserProfile.h"
#include "TDialogCaptionHook.h"
#include "TDownloadManager.h"
#include "TForm_Popup.h"
#include "TNetworkRetry.h"
#include "TOpenDialogs.h"
#include "TPageDialogPolicy.h"
#include "TWebPage.h"
#include "BrowserLog.h"
#include "EnvironmentLock.h"

TEmbeddedWB::TEmbeddedWB(QWidget *parent)
    : QWebEngineView(parent)
    , m_mainBrowser(true)
{
    QTimer::singleShot(0, this, &TEmbeddedWB::waitForFirstFrame);
}

TEmbeddedWB::TEmbeddedWB(TBrowserProfile *profile, QWidget *parent)
    : QWebEngineView(parent)
    , m_profile(profile)
{
    ensureEngine();
}

// Starting the engine blocks this thread for a while (over 100 ms on a small machine). A window
// that has asked to be shown by the first turn of the event loop is painted first, so that its
// frame and status bar are on the screen while the engine starts (see paintEvent); the timer
// covers a window that gets no frame.
void TEmbeddedWB::waitForFirstFrame()
{
    if (m_engine != EngineState::NotStarted)
        return;
    if (!isVisible()) {
        ensureEngine();
        return;
    }
    m_engine = EngineState::Waiting;
    QTimer::singleShot(FirstFrameWaitMs, this, &TEmbeddedWB::ensureEngine);
}

void TEmbeddedWB::ensureEngine()
{
    if (m_engine == EngineState::Started || m_engine == EngineState::Ended)
        return;
    m_engine = EngineState::Started;
    // The engine adds to the environment as it starts (see EnvironmentLock).
    const QWriteLocker writing(&EnvironmentLock());
    if (!m_profile)
        m_profile = TBrowserProfile::program();
    // A main browser outside any main window (a test's) keeps its own account of what is open.
    if (m_mainBrowser && !TOpenDialogs::of(this))
        new TOpenDialogs(window());
    m_page = new TWebPage(m_profile, this);
    m_profile->addPage(m_page);
    // A view already on screen shows its new page at once (setPage tells the page so).
    setPage(m_page);
    m_behaviour = new TBrowserFeatures(this);
    // Ctrl+J shows the downloads window, as in browsers.
    auto *downloadsKey = new QAction(this);
    downloadsKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    downloadsKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(downloadsKey);
    connect(downloadsKey, &QAction::triggered, this, [this] {
        if (TDownloadManager *downloads = m_profile->downloads())
            downloads->showProgressWindow();
    });
    // A page that does not come is explained; the main window's comes back by itself when its
    // server was out of reach.
    new TNetworkRetry(this, m_mainBrowser ? TNetworkRetry::Mode::LoadsAgain : TNetworkRetry::Mode::ExplainsOnly);
    applyHostSettings();
    if (!m_pendingUrl.isEmpty())
        QWebEngineView::load(std::exchange(m_pendingUrl, QUrl()));
}

void TEmbeddedWB::endBrowsing()
{
    if (m_engine != EngineState::Started) {
        m_engine = EngineState::Ended;
        return;
    }
    m_profile->downloads()->shutDown();
    // From now on the pages start nothing new; they say goodbye as the program ends.
    for (TWebPage *page : m_profile->pages())
        page->end();
}

TWebPage *TEmbeddedWB::webPage()
{
    ensureEngine();
    return m_page;
}

TBrowserProfile *TEmbeddedWB::browserProfile()
{
    ensureEngine();
    return m_profile;
}

TBrowserFeatures *TEmbeddedWB::behaviour()
{
    ensureEngine();
    return m_behaviour;
}

QWebEnginePage *TEmbeddedWB::page()
{
    return webPage();
}

void TEmbeddedWB::load(const QUrl &url)
{
    ensureEngine();
    if (m_page)
        QWebEngineView::load(url);
}

// Without a page yet, the view's own handlers would make a default page, and with it start the
// engine, right now.
void TEmbeddedWB::showEvent(QShowEvent *event)
{
    m_page ? QWebEngineView::showEvent(event) : QWidget::showEvent(event);
}

void TEmbeddedWB::hideEvent(QHideEvent *event)
{
    m_page ? QWebEngineView::hideEvent(event) : QWidget::hideEvent(event);
}

void TEmbeddedWB::closeEvent(QCloseEvent *event)
{
    m_page ? QWebEngineView::closeEvent(event) : QWidget::closeEvent(event);
}

TEmbeddedWB::~TEmbeddedWB()
{
    // The main window's popups and downloads go with it.
    if (m_mainBrowser && m_profile) {
        m_profile->closeWindows();
        if (TDownloadManager *downloads = m_profile->downloads())
            downloads->shutDown();
    }
    // The page ends as a browser's tab does, and goes only once the engine is through with it.
    if (m_page)
        m_profile->retirePage(std::exchange(m_page, nullptr));
}

void TEmbeddedWB::Navigate2(const QUrl &url)
{
    // Before the engine has started, the address waits for it (see ensureEngine).
    if (!m_page) {
        m_pendingUrl = url;
        return;
    }
    QWebEngineView::load(url);
}

QWebEngineView *TEmbeddedWB::createWindow(QWebEnginePage::WebWindowType type)
{
    TOpenDialogs *owner = TOpenDialogs::of(this);
    if (owner && !owner->mayRaise()) {
        qCDebug(lcBrowser) << "pop-up window refused: a question holds the pages";
        return nullptr;
    }
    QWebEngineView *view = TForm_Popup::open(m_profile, type, this);
    // What the popup raises counts with what this window has open.
    if (view && owner)
        owner->serve(view->window());
    // A popup's browser is hosted like this one.
    if (auto *browser = qobject_cast<TEmbeddedWB *>(view)) {
        browser->setHostSettings(m_host);
        browser->webPage()->setOpenerView(this);
    }
    return view;
}

void TEmbeddedWB::setHostSettings(const THostSettings &settings)
{
    m_host = settings;
    applyHostSettings();
}

void TEmbeddedWB::setDownloadOptions(EmbeddedWB::TDownloadControlOptions options)
{
    m_host.DownloadOptions = options;
    applyHostSettings();
}

void TEmbeddedWB::setUserInterfaceOptions(EmbeddedWB::TUserInterfaceOptions options)
{
    m_host.UserInterfaceOptions = options;
    applyHostSettings();
}

void TEmbeddedWB::setHideBorders(bool on)
{
    m_host.HideBorders = on;
    applyHostSettings();
}

void TEmbeddedWB::setHideScrollBars(bool on)
{
    m_host.HideScrollBars = on;
    applyHostSettings();
}

void TEmbeddedWB::setDisableRightClickMenu(bool on)
{
    m_host.DisableRightClickMenu = on;
    applyHostSettings();
}

void TEmbeddedWB::setEnableDDE(bool on)
{
    m_host.EnableDDE = on;
    applyHostSettings();
}

void TEmbeddedWB::setReplaceCaption(bool on)
{
    m_host.ReplaceCaption = on;
    applyHostSettings();
}

void TEmbeddedWB::applyHostSettings()
{
    // Before the engine has started they wait for it (see ensureEngine).
    if (!m_page)
        return;
    for (const THostAttribute &row : HostAttributes(m_host))
        m_page->settings()->setAttribute(row.attribute, row.on);
    setFlatScrollBars(m_host.effectiveInterfaceOptions().testFlag(EmbeddedWB::FLAT_SCROLLBAR));
    const int border = m_host.showsBorder() ? HostBorderWidth : 0;
    setContentsMargins(border, border, border, border);
    update();
    setContextMenuPolicy(m_host.DisableRightClickMenu ? Qt::NoContextMenu : Qt::DefaultContextMenu);
    m_page->dialogPolicy()->setMode(HostDialogMode(m_host));
    TDialogCaptionHook::instance()->setWatched(this, m_host.ReplaceCaption);
    for (const QString &line : NotCarriedOut(m_host))
        qCDebug(lcBrowser).noquote() << line;
}

void TEmbeddedWB::setFlatScrollBars(bool on)
{
    QWebEngineScript script;
    script.setName(FlatScrollBarScriptName());
    script.setSourceCode(FlatScrollBarScriptSource());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    QWebEngineScriptCollection &scripts = m_page->scripts();
    const QList<QWebEngineScript> existing = scripts.find(script.name());
    if (on == !existing.isEmpty())
        return;
    for (const QWebEngineScript &old : existing)
        scripts.remove(old);
    if (on)
        scripts.insert(script);
}

void TEmbeddedWB::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    // The program has no tabs: a link opens in a new window only, which the menu offers as well.
    menu->removeAction(pageAction(QWebEnginePage::OpenLinkInNewTab));
    menu->popup(event->globalPos());
}

void TEmbeddedWB::paintEvent(QPaintEvent *event)
{
    QWebEngineView::paintEvent(event);
    // The window's first frame is being drawn: the engine starts once it is on the screen.
    if (m_engine == EngineState::NotStarted || m_engine == EngineState::Waiting)
        QTimer::singleShot(0, this, &TEmbeddedWB::ensureEngine);
    if (!m_host.showsBorder())
        return;
    // The classic sunken client edge, in the space the margins leave around the page.
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), true);
}
