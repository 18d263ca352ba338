#include "Startup.h"

#include <QApplication>
#include <QStandardPaths>

#include "AppInfo.h"
#include "TBrowserProfile.h"
#include "TEndSignals.h"
#include "TProgramLock.h"

int RunProgram(char *programName, const TForm_Main::Settings &settings)
{
    // The program takes no arguments: Qt sees the program name only.
    int qtArgc = 1;
    char *qtArgv[] = {programName, nullptr};
    QApplication app(qtArgc, qtArgv);
    InitialiseApplication();

    // One program per profile: a later start brings the running one forward and ends.
    TProgramLock lock(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (!lock.acquire())
        return 0;
    // Ended by the system, the program ends as after OK, with the same exit code: it has ended
    // in order, and nothing was lost.
    TEndSignals endSignals;

    int exitCode = 0;
    {
        TForm_Main Form_Main(settings);
        // Ends every loop at once, also those of dialogs still open (the main window has closed
        // them): OK always ends the program.
        QObject::connect(&Form_Main, &TForm_Main::closed, &app, [] { QCoreApplication::exit(0); });
        QObject::connect(&lock, &TProgramLock::comeForwardRequested, &Form_Main, &TForm_Main::comeForward);
        QObject::connect(&endSignals, &TEndSignals::endRequested, &Form_Main, &TForm_Main::endWithoutAsking);
        Form_Main.showMaximized();
        exitCode = app.exec();
    }
    // The windows are gone: the pages say goodbye, and what they stored is written out.
    TBrowserProfile::endProgram();
    return exitCode;
}
