#include "Startup.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>

#include "AccessibleFactory.h"
#include "AppInfo.h"
#include "DesktopSession.h"
#include "TBrowserProfile.h"
#include "TEndSignals.h"
#include "TProgramLock.h"
#include "TSkinData.h"
#include "Unit_MessageBox.h"

namespace {

// What is asked or told before the main window is there, in the program's look.
bool askAtStart(const QString &message, const QString &okText, const QString &cancelText = QString(),
                TProgramLock *lock = nullptr)
{
    // A later start meanwhile brings the question forward.
    QMetaObject::Connection forward;
    if (lock) {
        forward = QObject::connect(lock, &TProgramLock::comeForwardRequested, lock, [] {
            if (Form_MessageBox) {
                Form_MessageBox->raise();
                Form_MessageBox->activateWindow();
            }
        });
    }
    TSkinData skin;
    skin.setSkinControls(TSkinData::xcButton | TSkinData::xcBitBtn);
    skin.setActive(true);
    const bool answer = ShowMessageBox(message, okText, cancelText);
    QObject::disconnect(forward);
    return answer;
}

// Why this start cannot go on, or an empty text when it can.
QString cannotStart(TProgramLock::Outcome outcome, const TProgramLock &lock)
{
    switch (outcome) {
    case TProgramLock::Outcome::StillEnding:
        return QStringLiteral("程序的上一次运行仍未结束，现在无法启动。请稍后再试。");
    case TProgramLock::Outcome::LockStuck:
        return QStringLiteral("程序无法启动：数据文件夹中的锁文件无法替换。\u2028%1")
            .arg(QDir::toNativeSeparators(QDir::cleanPath(lock.lockFileName())));
    default:
        return QString();
    }
}

const QString NotKept = QStringLiteral("页面保存的内容（如登录状态、草稿）将不会保留。");

QString storageText(TBrowserProfile::Storage storage, const QString &folder)
{
    // Without a home, Qt builds the data folder on "/" with a doubled slash.
    const QString shown = QDir::toNativeSeparators(QDir::cleanPath(folder));
    return (storage == TBrowserProfile::Storage::Full ? QStringLiteral("程序的数据文件夹所在的磁盘空间不足：")
                                                      : QStringLiteral("程序的数据文件夹无法写入："))
        + QChar::LineSeparator + shown + QChar::LineSeparator + NotKept;
}

// Whether the program goes on with a store that cannot keep what the pages store: asked once,
// before the main window.
bool storageAllowsStart(TProgramLock &lock, const QString &dataFolder)
{
    QString folder = dataFolder;
    TBrowserProfile::Storage storage = TBrowserProfile::storageOf(folder);
    if (storage == TBrowserProfile::Storage::Writable) {
        folder = TBrowserProfile::storageFolder();
        storage = TBrowserProfile::storageOf(folder);
    }
    if (storage == TBrowserProfile::Storage::Writable)
        return true;
    if (!askAtStart(storageText(storage, folder), QStringLiteral("继续"), QStringLiteral("退出"), &lock))
        return false;
    TBrowserProfile::storageToldAtStart();
    // The engine cannot open a store it may not write: it reads a copy of it, so that the pages
    // still find what they stored.
    if (storage == TBrowserProfile::Storage::ReadOnly)
        TBrowserProfile::workOnACopy();
    return true;
}

} // namespace

int RunProgram(char *programName, const TForm_Main::Settings &settings)
{
    // The program takes no arguments: Qt sees the program name only.
    int qtArgc = 1;
    char *qtArgv[] = {programName, nullptr};
    if (DesktopSessionMissing()) {
        std::fprintf(stderr, "%s\n", NoDesktopText());
        return 1;
    }
    ExplainDesktopFailures(true);
    QApplication app(qtArgc, qtArgv);
    ExplainDesktopFailures(false);
    InitialiseApplication();
    InstallAccessibleFactory();

    // Ended by the system, the program ends as after OK, with the same exit code: it has ended
    // in order, and nothing was lost. Before the main window, a question open then is answered as
    // its 退出 (or its only button): the program does not start.
    TEndSignals endSignals;
    const QMetaObject::Connection beforeWindow = QObject::connect(&endSignals, &TEndSignals::endRequested, [] {
        if (Form_MessageBox)
            Form_MessageBox->setModalResult(mrCancel);
    });

    // One program per profile: a later start brings the running one forward and ends.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    TProgramLock lock(dataFolder);
    const TProgramLock::Outcome outcome = lock.acquire();
    if (outcome == TProgramLock::Outcome::HandedOver)
        return 0;
    if (const QString why = cannotStart(outcome, lock); !why.isEmpty()) {
        askAtStart(why, QStringLiteral("确定"));
        return 1;
    }
    if (!storageAllowsStart(lock, dataFolder))
        return 1;
    QObject::disconnect(beforeWindow);

    int exitCode = 0;
    {
        TForm_Main Form_Main(settings);
        // Ends every loop at once, also those of dialogs still open (the main window has closed
        // them): OK always ends the program.
        QObject::connect(&Form_Main, &TForm_Main::closed, &app, [] { QCoreApplication::exit(0); });
        // From the user's OK on, a later start waits for this program to end instead of
        // handing over to it.
        QObject::connect(&Form_Main, &TForm_Main::closed, &lock, &TProgramLock::beginEnding);
        QObject::connect(&lock, &TProgramLock::comeForwardRequested, &Form_Main, &TForm_Main::comeForward);
        QObject::connect(&endSignals, &TEndSignals::endRequested, &Form_Main, &TForm_Main::endWithoutAsking);
        // A store that fills up while the program runs is told once, as at start.
        TBrowserProfile::whenProgramExists(&Form_Main, [&Form_Main](TBrowserProfile *profile) {
            QObject::connect(profile, &TBrowserProfile::storageFailing, &Form_Main,
                             [&Form_Main](TBrowserProfile::Storage storage, const QString &folder) {
                                 ShowMessageBox(storageText(storage, folder), QStringLiteral("确定"), QString(),
                                                Form_Main.openDialogs());
                             }, Qt::QueuedConnection);
        });
        Form_Main.showMaximized();
        exitCode = app.exec();
    }
    // The windows are gone: the pages say goodbye, and what they stored is written out.
    TBrowserProfile::endProgram();
    return exitCode;
}
