#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "LoopbackServer.h"

// Serves the sample web application on 127.0.0.1: /DemoQuornel is its start page.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free port)."),
                      QStringLiteral("port"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("root"), QStringLiteral("Folder with the site's files."),
                      QStringLiteral("folder")});
    parser.process(app);

    LoopbackServer server;
    server.serveFolder(parser.value(QStringLiteral("root")), "/DemoQuornel", "index.html");
    if (!server.listen(quint16(parser.value(QStringLiteral("port")).toUInt()))) {
        QTextStream(stderr) << "sample server: cannot listen on 127.0.0.1:" << parser.value(QStringLiteral("port"))
                            << "\n";
        return 1;
    }
    QTextStream(stdout) << server.url(QStringLiteral("/DemoQuornel")).toString() << Qt::endl;
    return app.exec();
}
