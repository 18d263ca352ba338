#include "TBrowserProfile.h"

#include <QDir>
#include <QStandardPaths>
#include <QWebEngineSettings>
#include <QWidget>

#include "Language.h"
#include "TDownloadManager.h"

TBrowserProfile::TBrowserProfile(QObject *parent)
    : QWebEngineProfile(StorageName, parent)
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
}

TBrowserProfile::~TBrowserProfile()
{
    // The engine warns (and leaks) when a profile is released while a page of it lives.
    for (const QPointer<QWidget> &w : std::as_const(m_windows))
        delete w.data();
    m_windows.clear();
    delete m_downloads;
    m_downloads = nullptr;
}

void TBrowserProfile::adoptWindow(QWidget *window)
{
    m_windows.removeAll(nullptr);
    m_windows.append(window);
}
