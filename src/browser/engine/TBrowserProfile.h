#pragma once

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWebEngineProfile>
#include <functional>
#include <memory>
#include <utility>

class QTemporaryDir;

class TDownloadManager;
class TWebPage;

// The engine's named, persistent store (cookies, cache, local storage) in the user's per-user
// data folder, with the program's safe defaults for every page of it. The program has one
// (program()), made at its first use and ended once the windows are gone (endProgram()). Owns
// the popup windows opened on it, the downloads it receives and the pages whose windows went;
// they go before the profile does.
class TBrowserProfile final : public QWebEngineProfile
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBrowserProfile)

public:
    static inline const QString StorageName = QStringLiteral("QuornelDemo");
    // How long the pages still open at the end may take to say goodbye (unload handlers,
    // beacons) before the program ends anyway.
    static constexpr int GoodbyeMs = 1000;

    // Whether a folder can keep what the pages store.
    enum class Storage { Writable, ReadOnly, Full };
    Q_ENUM(Storage)
    // The room the engine's store needs beside what it holds: it writes its databases' journals
    // and logs as it goes, and a cookie whose write fails is lost without a word.
    static constexpr qint64 NeededBytes = 16 * 1024 * 1024;
    static Storage storageOf(const QString &folder);
    // The folder the pages' store lives in (cookies, local storage), where a run keeps it.
    static QString storageFolder();

    // Before the first program(): the store's folder cannot be written. The engine works on a
    // private copy of what it holds for this run, so that the pages still find what they stored;
    // what they store now goes with the copy at the end.
    static void workOnACopy();
    // Before the first program(): the user has been told already that the store cannot keep
    // anything; storageFailing() is not signalled.
    static void storageToldAtStart();

    static TBrowserProfile *program();
    // Calls `then` with the program's profile once it exists (at once if it does), without
    // starting the engine for it: the main window is shown before the engine starts.
    static void whenProgramExists(QObject *context, std::function<void(TBrowserProfile *)> then);
    // Ends the pages still open, waits (within GoodbyeMs) until they have unloaded, lets the
    // engine finish its work for them, then deletes the profile, which writes out what the
    // pages stored. Call it from the event loop's level, with no widget being destroyed.
    static void endProgram();

    // Precondition: `window` shows a page of this profile. It is deleted before the profile.
    void adoptWindow(QWidget *window);
    // Closes the popup windows: their pages end as the windows go.
    void closeWindows();

    // Precondition: `page` is on this profile. Counted among pages() while it lives.
    void addPage(TWebPage *page);
    // Takes over a page whose view goes: it ends (see TWebPage::end) and is deleted once the
    // engine is through with it, so nothing the engine still does for it finds it gone.
    void retirePage(TWebPage *page);
    // The pages of this profile that are still alive, ending ones included.
    QList<TWebPage *> pages() const;

    TDownloadManager *downloads() const { return m_downloads; }

Q_SIGNALS:
    // Once in a run: the store found it can no longer write what the pages store (the disk
    // has filled up). Looked at as cookies come in, at most every few seconds.
    void storageFailing(TBrowserProfile::Storage state, const QString &folder);

private:
    TBrowserProfile();
    ~TBrowserProfile() override;

    // A retired page stays this long: it ends, and the engine finishes what it was doing for it
    // (a download it had started asks for its page later).
    static constexpr int RetiredPageLifeMs = 6000;
    // At the end: how long the network side gets for what the pages sent as they unloaded,
    // and the engine's own work for them once they are gone.
    static constexpr int LeaveMs = 200;
    static constexpr int SettleMs = 50;

    // Once retired pages have gone, what they freed goes back to the system (see
    // ReturnFreedMemory): one call for pages that go together.
    static constexpr int TrimAfterMs = 250;
    QTimer m_trim;

    void watchStorage();

    // How often a cookie that comes in looks at the room left, at most.
    static constexpr int StorageLookMs = 3000;

    QList<QPointer<QWidget>> m_windows;
    QList<QPointer<TWebPage>> m_pages;
    TDownloadManager *m_downloads = nullptr;
    qint64 m_lastStorageLook = 0;
    static TBrowserProfile *s_program;
    static QList<std::pair<QPointer<QObject>, std::function<void(TBrowserProfile *)>>> s_waiting;
    static bool s_storageTold;
    static std::unique_ptr<QTemporaryDir> s_storageCopy;
};
