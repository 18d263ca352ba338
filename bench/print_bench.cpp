#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <functional>

#include <QtPlugin>

#include "AccessibleFactory.h"
#include "AppInfo.h"
#include "EngineSetup.h"
#include "Main_Frm.h"
#include "TBrowserFeatures.h"
#include "TEmbeddedWB.h"
#include "TForm_PrintPreview.h"
#include "TPrintCommands.h"
#include "TPrintHandler.h"

// Linked in rather than loaded: the bench drives the printing classes themselves.
Q_IMPORT_PLUGIN(TPrintingPlugin)

// For bench/print_cost: the main window on the page given, then RUNS print requests one after the
// other (the Ctrl+P path). Prints one line a request: "first-page MS pages N job BYTES", MS from the
// request to the preview's first page on the screen, BYTES the PDF that goes to the printer; at the
// end "peak KB", the main process's peak resident memory (VmHWM).
int main(int argc, char *argv[])
{
    PrepareBrowserEngine();
    QApplication app(argc, argv);
    InitialiseApplication();
    InstallAccessibleFactory();
    if (argc < 2)
        return 2;
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;

    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    settings.startUrl = QUrl(QString::fromLocal8Bit(argv[1]));
    TForm_Main form(settings);
    auto *print = qobject_cast<TPrintHandler *>(form.WebBrowser()->behaviour()->printing()->printer());
    QElapsedTimer sinceRequest;
    int done = 0;
    std::function<void()> request;
    request = [&] {
        sinceRequest.start();
        print->showPreview();
        TForm_PrintPreview *preview = print->preview();
        QObject::connect(preview, &TForm_PrintPreview::pageShown, preview, [&, preview] {
            if (preview->pagesShown() != 1)
                return;
            QTextStream(stdout) << "first-page " << sinceRequest.elapsed() << " pages " << preview->pageCount()
                                << " job " << preview->pdf().size() << Qt::endl;
            // Closed once the engine is done, as a user closes it; then the next request.
            QTimer::singleShot(300, preview, [&, preview] {
                preview->reject();
                if (++done == runs)
                    QTimer::singleShot(300, &app, [] {
                        QFile status(QStringLiteral("/proc/self/status"));
                        if (status.open(QIODevice::ReadOnly)) {
                            const auto peak = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+)"))
                                                  .match(QString::fromLatin1(status.readAll()));
                            if (peak.hasMatch())
                                QTextStream(stdout) << "peak " << peak.captured(1) << Qt::endl;
                        }
                        QCoreApplication::exit(0);
                    });
                else
                    QTimer::singleShot(300, &app, request);
            });
        });
    };
    QObject::connect(form.WebBrowser(), &QWebEngineView::loadFinished, &form, [&](bool ok) {
        if (!ok)
            QApplication::exit(1);
        else
            QTimer::singleShot(500, &form, request);
    }, Qt::SingleShotConnection);
    form.showMaximized();
    return app.exec();
}
