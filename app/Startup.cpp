#include "Startup.h"

#include <QApplication>

#include "AppInfo.h"
#include "TBrowserProfile.h"

int RunProgram(char *programName, const TForm_Main::Settings &settings)
{
    // The program takes no arguments: Qt sees the program name only.
    int qtArgc = 1;
    char *qtArgv[] = {programName, nullptr};
    QApplication app(qtArgc, qtArgv);
    InitialiseApplication();

    int exitCode = 0;
    {
        TForm_Main Form_Main(settings);
        // Ends every loop at once, also those of dialogs still open (the main window has closed
        // them): OK always ends the program.
        QObject::connect(&Form_Main, &TForm_Main::closed, &app, [] { QCoreApplication::exit(0); });
        Form_Main.showMaximized();
        exitCode = app.exec();
    }
    // The windows are gone: the pages say goodbye, and what they stored is written out.
    TBrowserProfile::endProgram();
    return exitCode;
}
