#include "TBrowserProfile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>
#include <QWebEngineSettings>
#include <QWidget>

#include "Language.h"
#include "ProcessState.h"
#include "TDownloadManager.h"
#include "TWebPage.h"

TBrowserProfile *TBrowserProfile::s_program = nullptr;

TBrowserProfile::TBrowserProfile()
    : QWebEngineProfile(StorageName)
    , m_downloads(new TDownloadManager(this))
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    setPersistentStoragePath(QDir(data).filePath(QStringLiteral("WebEngine")));
    setCachePath(QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                     .filePath(QStringLiteral("WebEngine")));
    setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    // The web application answers in the program's language, whatever the system's is.
    setHttpAcceptLanguage(ProgramAcceptLanguage());

    // Only the web application's own pages run here: nothing local is reachable from them.
    QWebEngineSettings *s = settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    // The popup blocker: a page opens a window only in answer to the user (a click, a key), never
    // from a timer or on loading.
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // An address for a program of the desktop (mailto:, tel:) goes out only after a click in the
    // page, and then only through the question of TOutsideAddresses.
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);

    m_trim.setSingleShot(true);
    m_trim.setInterval(TrimAfterMs);
    connect(&m_trim, &QTimer::timeout, this, &ReturnFreedMemory);
}

TBrowserProfile::~TBrowserProfile()
{
    // The engine warns (and leaks) when a profile is released while a page of it lives.
    closeWindows();
    qDeleteAll(pages());
    delete m_downloads;
    m_downloads = nullptr;
}

TBrowserProfile *TBrowserProfile::program()
{
    if (!s_program)
        s_program = new TBrowserProfile;
    return s_program;
}

namespace {

// Runs the event loop until `done` or the deadline, whichever comes first.
template<typename Done>
void runUntil(const Done &done, const QDeadlineTimer &deadline)
{
    if (done() || deadline.hasExpired())
        return;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    loop.exec();
}

} // namespace

void TBrowserProfile::endProgram()
{
    TBrowserProfile *profile = std::exchange(s_program, nullptr);
    if (!profile)
        return;
    // Running downloads are cancelled, and what the engine still hands over from now on is
    // refused by the engine itself, without anything asking for a page that may be gone.
    delete std::exchange(profile->m_downloads, nullptr);
    profile->closeWindows();
    for (TWebPage *page : profile->pages())
        page->end();

    const QDeadlineTimer goodbye(GoodbyeMs);
    runUntil([profile] {
        const QList<TWebPage *> open = profile->pages();
        return std::all_of(open.cbegin(), open.cend(), [](const TWebPage *p) { return p->hasEnded(); });
    }, goodbye);
    // What the unload handlers sent (beacons, keep-alive requests) leaves from the engine's
    // network side once the document has gone.
    runUntil([] { return false; }, QDeadlineTimer(qMin<qint64>(LeaveMs, goodbye.remainingTime())));

    qDeleteAll(profile->pages());
    // The engine finishes on this thread what it had started for the pages (a download one of
    // them had asked for is handed over, and refused) before the profile it uses goes.
    runUntil([] { return false; }, QDeadlineTimer(SettleMs));
    delete profile;
}

void TBrowserProfile::adoptWindow(QWidget *window)
{
    m_windows.removeAll(nullptr);
    m_windows.append(window);
}

void TBrowserProfile::closeWindows()
{
    const QList<QPointer<QWidget>> windows = std::exchange(m_windows, {});
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
}

void TBrowserProfile::addPage(TWebPage *page)
{
    m_pages.removeAll(nullptr);
    m_pages.append(page);
}

void TBrowserProfile::retirePage(TWebPage *page)
{
    page->setParent(this);
    // Once its document is gone, the engine's side of the page goes too (its frames in the
    // renderer, which is shared with the opener); the page object itself stays for what the
    // engine may still ask of it.
    auto discard = [page] {
        page->setVisible(false);
        page->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
    };
    if (page->hasEnded())
        discard();
    else
        connect(page, &TWebPage::ended, page, discard);
    page->end();
    QTimer::singleShot(RetiredPageLifeMs, page, &QObject::deleteLater);
    connect(page, &QObject::destroyed, &m_trim, qOverload<>(&QTimer::start));
}

QList<TWebPage *> TBrowserProfile::pages() const
{
    QList<TWebPage *> alive;
    for (const QPointer<TWebPage> &page : m_pages)
        if (page)
            alive.append(page);
    return alive;
}
