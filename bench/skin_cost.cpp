// Measures what the skin costs: skin_cost MODE, prints one number.
//   activate      ms to switch a fresh engine on (skin data, style, application filter), cold
//   show-on/off   ms from showing the main window to its first painted frame, skin on / switched off,
//                 then the GUI thread's CPU ms over the same span
//   idle-on/off   % of one core the main process uses over 10 s of idling, skin on / switched off
// QUORNEL_BENCH_DETAIL=1 also prints a time line of the main window's events to stderr (with
// QUORNEL_BENCH_ALL=1, of all its widgets' events).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaEnum>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <time.h>
#include <unistd.h>

#include "AccessibleFactory.h"
#include "AppInfo.h"
#include "EngineSetup.h"
#include "Main_Frm.h"
#include "TSkinData.h"

namespace {

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double cpuSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    return (fields.value(13).toDouble() + fields.value(14).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Runs the loop until the window has been exposed and painted once.
qint64 msUntilPainted(QWidget &window, const QElapsedTimer &clock)
{
    qint64 result = -1;
    QObject watcher;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, &watcher, [&] {
        if (window.windowHandle() && window.windowHandle()->isExposed()) {
            result = clock.elapsed();
            if (qEnvironmentVariableIsSet("QUORNEL_BENCH_DETAIL"))
                std::fprintf(stderr, "%8.2f poll: exposed\n", clock.nsecsElapsed() / 1e6);
            poll.stop();
            qApp->exit();
        }
    });
    poll.start();
    qApp->exec();
    return result;
}

// QUORNEL_BENCH_DETAIL: a time line of what the main window goes through until it is shown.
class Timeline : public QObject
{
public:
    Timeline(QWidget *window, const QElapsedTimer &clock)
        : m_window(window)
        , m_clock(clock)
        , m_all(qEnvironmentVariableIsSet("QUORNEL_BENCH_ALL"))
    {
    }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!m_clock.isValid())
            return false;
        const bool top = o == m_window || o == m_window->windowHandle();
        const bool inWindow = o->isWidgetType() && static_cast<QWidget *>(o)->window() == m_window;
        if (!top && !(inWindow && (m_all || e->type() == QEvent::Paint)))
            return false;
        QByteArray extra;
        if (e->type() == QEvent::Resize) {
            const QSize size = static_cast<QResizeEvent *>(e)->size();
            extra = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
        } else if (e->type() == QEvent::Move) {
            const QPoint pos = static_cast<QMoveEvent *>(e)->pos();
            extra = QByteArray::number(pos.x()) + ',' + QByteArray::number(pos.y());
        }
        std::fprintf(stderr, "%8.2f %-24s %s %s\n", m_clock.nsecsElapsed() / 1e6, o->metaObject()->className(),
                     QMetaEnum::fromType<QEvent::Type>().valueToKey(e->type()), extra.constData());
        return false;
    }

private:
    QWidget *m_window;
    const QElapsedTimer &m_clock;
    const bool m_all;
};

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("activate");
    PrepareBrowserEngine();
    QApplication app(argc, argv);
    InitialiseApplication();
    InstallAccessibleFactory();

    if (mode == "activate") {
        QElapsedTimer clock;
        clock.start();
        TSkinData skin;
        skin.setSkinControls(TSkinData::xcPopupMenu | TSkinData::xcButton | TSkinData::xcBitBtn);
        skin.setActive(true);
        std::printf("%.3f\n", clock.nsecsElapsed() / 1e6);
        return 0;
    }

    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    settings.startUrl = QUrl(QStringLiteral("about:blank"));
    TForm_Main form(settings);
    const bool skinOn = mode.endsWith("-on");
    if (!skinOn)
        form.SkinData_Main()->setActive(false);

    QElapsedTimer clock;
    Timeline timeline(&form, clock);
    if (qEnvironmentVariableIsSet("QUORNEL_BENCH_DETAIL"))
        app.installEventFilter(&timeline);
    const double cpuBefore = threadCpuMs();
    clock.start();
    form.showMaximized();
    const qint64 called = clock.elapsed();
    const qint64 shown = msUntilPainted(form, clock);
    const double cpu = threadCpuMs() - cpuBefore;
    if (qEnvironmentVariableIsSet("QUORNEL_BENCH_DETAIL"))
        std::fprintf(stderr, "show() returned after %lld ms\n", called);
    if (mode.startsWith("show")) {
        std::printf("%lld %.1f\n", shown, cpu);
        return 0;
    }
    // Idle: let the page settle, then count the CPU time of this process only. (exit(), not quit():
    // quitting would ask the exit question.)
    QTimer::singleShot(3000, &app, [] { QCoreApplication::exit(); });
    app.exec();
    const double before = cpuSeconds();
    QElapsedTimer idle;
    idle.start();
    QTimer::singleShot(10000, &app, [] { QCoreApplication::exit(); });
    app.exec();
    std::printf("%.2f\n", 100.0 * (cpuSeconds() - before) / (idle.elapsed() / 1000.0));
    return 0;
}
