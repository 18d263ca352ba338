#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStringList>
#include <QTextStream>
#include <QTime>
#include <QTimer>
#include <QUrl>

#include "AccessibleFactory.h"
#include "AppInfo.h"
#include "EngineSetup.h"
#include "Main_Frm.h"
#include "TBrowserProfile.h"
#include "TEmbeddedWB.h"
#include "TStatusBar.h"

// The program as a user starts it, opened on the address given first, for benchmarks only.
//   --no-clock  stops Timer_Main at once: the figure to compare the clock's cost with
//   --opengl    renders through OpenGL even where that is a software rasteriser (the cost avoided)
//   --log-clock prints every tick: "tick MS TEXT", MS the milliseconds past the second it ran at
// Prints "loaded" when the start page has loaded, so the caller knows when the program settles.
int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    PrepareBrowserEngine();
    if (args.contains(QStringLiteral("--opengl"))) {
        // The software scene graph is a back end of its own; clear it before asking for OpenGL.
        QQuickWindow::setSceneGraphBackend(QString());
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    }

    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    InitialiseApplication();
    InstallAccessibleFactory();

    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    if (!args.isEmpty() && !args.first().startsWith(QLatin1String("--")))
        settings.startUrl = QUrl(args.first());
    int exitCode = 0;
    {
        TForm_Main Form_Main(settings);
        if (args.contains(QStringLiteral("--no-clock")))
            Form_Main.Timer_Main()->stop();

        if (args.contains(QStringLiteral("--log-clock"))) {
            // Connected after the window's own handler, so it sees the text that tick wrote.
            QObject::connect(Form_Main.Timer_Main(), &QTimer::timeout, &Form_Main, [&Form_Main] {
                QTextStream(stdout) << "tick " << QTime::currentTime().msec() << ' '
                                    << Form_Main.StatusBar_Main()->panelText(4) << Qt::endl;
            });
        }
        QObject::connect(Form_Main.WebBrowser(), &QWebEngineView::loadFinished, &Form_Main, [](bool ok) {
            QTextStream(stdout) << (ok ? "loaded" : "failed") << Qt::endl;
        });
        Form_Main.showMaximized();
        exitCode = app.exec();
    }
    TBrowserProfile::endProgram();
    return exitCode;
}
