/*
 * Runs a local web server for the sample site and prints the start page's address once it is
 * listening. With report-paint, the start page is served with a script added that posts its paint
 * times back, and each post becomes a line on standard output. Routes are set up before listening
 * starts, so the first request already finds them.
 */
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include "LoopbackServer.h"

namespace {

// Posts the page's own paint times (wall-clock milliseconds) back to the server, so that every
// browser showing the page is timed the same way.
constexpr char PaintReporter[] = R"(<script>
new PerformanceObserver(function (list) {
  list.getEntries().forEach(function (e) {
    fetch('/bench/paint', {method: 'POST', keepalive: true,
      body: JSON.stringify({name: e.name, epochMs: performance.timeOrigin + e.startTime})});
  });
}).observe({type: 'paint', buffered: true});
</script>
)";

} // namespace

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
    parser.addOption({QStringLiteral("report-paint"),
                      QStringLiteral("The start page reports its paint times; each is printed as a line "
                                     "\"paint NAME EPOCH_MS\".")});
    parser.process(app);

    const QString root = parser.value(QStringLiteral("root"));
    LoopbackServer server;
    server.serveFolder(root, "/DemoQuornel", "index.html");

    QTextStream out(stdout);
    if (parser.isSet(QStringLiteral("report-paint"))) {
        // Read once at start-up: later edits to the file don't show in the page served from this
        // copy.
        QFile index(root + QStringLiteral("/index.html"));
        if (!index.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "sample server: no index.html in " << root << "\n";
            return 1;
        }
        QByteArray page = index.readAll();
        // The script goes in just before the closing body tag; a page without that exact text gets
        // no reporter.
        page.replace("</body>", QByteArray(QByteArray(PaintReporter) + "</body>"));
        for (const QByteArray path : {"/DemoQuornel", "/DemoQuornel/", "/DemoQuornel/index.html"})
            server.route(path, page);
        // The script ignores the reply, so a status without a body is enough.
        LoopbackServer::Response noContent;
        noContent.status = 204;
        server.route("/bench/paint", noContent);
        QObject::connect(&server, &LoopbackServer::requestReceived, &server, [&server, &out](const QByteArray &path) {
            if (path != "/bench/paint")
                return;
            // Takes the newest recorded request as the one just signalled. The body is copied out
            // before the list is cleared, and clearing keeps the list from growing with each
            // report.
            const QByteArray body = server.requests().constLast().body;
            server.clearRequests();
            // The body is the page's own small JSON object; pass on its two fields.
            const QByteArray name = body.mid(body.indexOf("\"name\":\"") + 8).split('"').value(0);
            // Relies on the script writing epochMs last, so the number ends at the brace:
            // {"name":"first-paint","epochMs":1700.5} gives first-paint and 1700.5.
            const QByteArray epoch = body.mid(body.indexOf("\"epochMs\":") + 10).split('}').value(0);
            out << "paint " << name << ' ' << epoch << Qt::endl;
        });
    }

    if (!server.listen(quint16(parser.value(QStringLiteral("port")).toUInt()))) {
        QTextStream(stderr) << "sample server: cannot listen on 127.0.0.1:" << parser.value(QStringLiteral("port"))
                            << "\n";
        return 1;
    }
    // Printed only after listening has succeeded, since port 0 leaves the choice of port until
    // then. Qt::endl flushes, so a program reading the pipe gets the line at once.
    out << server.url(QStringLiteral("/DemoQuornel")).toString() << Qt::endl;
    return app.exec();
}
