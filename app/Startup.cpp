#include "Startup.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include "AppInfo.h"
#include "TBrowserProfile.h"
#include "TEndSignals.h"
#include "TProgramLock.h"
#include "TSkinData.h"
#include "Unit_MessageBox.h"

namespace {

// What is asked or told before the main window is there, in the program's look.
bool askAtStart(const QString &message, const QString &okText, const QString &cancelText = QString())
{
    TSkinData skin;
    skin.setSkinFormtype(TSkinData::sfDialog);
    skin.setSkinControls(TSkinData::xcButton | TSkinData::xcBitBtn);
    skin.setActive(true);
    return ShowMessageBox(message, okText, cancelText);
}

// Why this start cannot go on, or an empty text when it can.
QString cannotStart(TProgramLock::Outcome outcome, const TProgramLock &lock)
{
    switch (outcome) {
    case TProgramLock::Outcome::StillEnding:
        return QStringLiteral("程序的上一次运行仍未结束，现在无法启动。请稍后再试。");
    case TProgramLock::Outcome::LockStuck:
        return QStringLiteral("程序无法启动：数据文件夹中的锁文件无法替换。\u2028%1")
            .arg(QDir::toNativeSeparators(lock.lockFileName()));
    default:
        return QString();
    }
}

} // namespace

int RunProgram(char *programName, const TForm_Main::Settings &settings)
{
    // The program takes no arguments: Qt sees the program name only.
    int qtArgc = 1;
    char *qtArgv[] = {programName, nullptr};
    QApplication app(qtArgc, qtArgv);
    InitialiseApplication();

    // One program per profile: a later start brings the running one forward and ends.
    TProgramLock lock(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    const TProgramLock::Outcome outcome = lock.acquire();
    if (outcome == TProgramLock::Outcome::HandedOver)
        return 0;
    if (const QString why = cannotStart(outcome, lock); !why.isEmpty()) {
        askAtStart(why, QStringLiteral("确定"));
        return 1;
    }
    // Ended by the system, the program ends as after OK, with the same exit code: it has ended
    // in order, and nothing was lost.
    TEndSignals endSignals;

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
        Form_Main.showMaximized();
        exitCode = app.exec();
    }
    // The windows are gone: the pages say goodbye, and what they stored is written out.
    TBrowserProfile::endProgram();
    return exitCode;
}
