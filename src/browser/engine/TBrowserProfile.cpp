#include "TBrowserProfile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineSettings>
#include <QWidget>

#include "BrowserLog.h"
#include "EnvironmentLock.h"
#include "Language.h"
#include "ProcessState.h"
#include "TDownloadManager.h"
#include "TWebPage.h"

TBrowserProfile *TBrowserProfile::s_program = nullptr;
QList<std::pair<QPointer<QObject>, std::function<void(TBrowserProfile *)>>> TBrowserProfile::s_waiting;
bool TBrowserProfile::s_storageTold = false;
std::unique_ptr<QTemporaryDir> TBrowserProfile::s_storageCopy;

namespace {

// Copies the folder `from` into `to`, what can be read of it, as the owner's to write: a copy
// keeps its source's modes, and the engine cannot open a store whose files it may not write.
void copyFolder(const QString &from, const QString &to)
{
    const QDir source(from);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString target = QDir(to).filePath(source.relativeFilePath(entry.filePath()));
        if (entry.isSymLink())
            continue;
        if (entry.isDir() && QDir().mkpath(target)) {
            QFile::setPermissions(target, QFile::permissions(target) | QFile::ReadOwner | QFile::WriteOwner
                                              | QFile::ExeOwner);
        } else if (entry.isFile() && QFile::copy(entry.filePath(), target)) {
            QFile::setPermissions(target, QFile::permissions(target) | QFile::ReadOwner | QFile::WriteOwner);
        }
    }
}

// The nearest folder of `path` that is there: the one whose file system it would be on.
QString nearestExisting(QString path)
{
    while (!QFileInfo(path).isDir() && !QDir(path).isRoot() && !path.isEmpty())
        path = QFileInfo(path).absolutePath();
    return path;
}

} // namespace

QString TBrowserProfile::storageFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(data).filePath(QStringLiteral("WebEngine"));
}

TBrowserProfile::Storage TBrowserProfile::storageOf(const QString &folder)
{
    const QStorageInfo disk(nearestExisting(folder));
    const bool roomy = !disk.isValid() || disk.bytesAvailable() >= NeededBytes;
    QDir().mkpath(folder);
    // Root writes where the permissions say no, but not on a read-only file system: only a
    // write tells.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-test-XXXXXX")));
    const bool writes = probe.open() && probe.write(QByteArray(4096, '\0')) == 4096 && probe.flush();
    if (!writes)
        return disk.isValid() && !disk.isReadOnly() && !roomy ? Storage::Full : Storage::ReadOnly;
    return roomy ? Storage::Writable : Storage::Full;
}

void TBrowserProfile::workOnACopy()
{
    // A folder of the user's own: the copy holds the session's cookies.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString base = runtime.isEmpty() ? QDir::tempPath() : runtime;
    auto copy = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("QuornelDemo-storage-XXXXXX")));
    if (!copy->isValid())
        return;
    copyFolder(storageFolder(), copy->path());
    s_storageCopy = std::move(copy);
}

void TBrowserProfile::storageToldAtStart()
{
    s_storageTold = true;
}

TBrowserProfile::TBrowserProfile()
    : QWebEngineProfile(StorageName)
    , m_downloads(new TDownloadManager(this))
{
    setPersistentStoragePath(s_storageCopy ? s_storageCopy->path() : storageFolder());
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
    watchStorage();
}

void TBrowserProfile::watchStorage()
{
    if (s_storageTold || s_storageCopy)
        return;
    connect(cookieStore(), &QWebEngineCookieStore::cookieAdded, this, [this] {
        if (s_storageTold)
            return;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now - m_lastStorageLook < StorageLookMs)
            return;
        m_lastStorageLook = now;
        const Storage state = storageOf(persistentStoragePath());
        if (state == Storage::Writable)
            return;
        qCWarning(lcBrowser) << "the pages' store cannot write:" << persistentStoragePath();
        s_storageTold = true;
        Q_EMIT storageFailing(state, persistentStoragePath());
    });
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
    if (!s_program) {
        // The first profile starts the engine, which adds to the environment while the caption
        // worker may be setting up fonts (see EnvironmentLock).
        const QWriteLocker writing(&EnvironmentLock());
        s_program = new TBrowserProfile;
        for (auto &[context, then] : std::exchange(s_waiting, {})) {
            if (context)
                then(s_program);
        }
    }
    return s_program;
}

void TBrowserProfile::whenProgramExists(QObject *context, std::function<void(TBrowserProfile *)> then)
{
    if (s_program)
        then(s_program);
    else
        s_waiting.append({QPointer<QObject>(context), std::move(then)});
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
    s_storageCopy.reset();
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
