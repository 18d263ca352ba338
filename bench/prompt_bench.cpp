#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "AccessibleFactory.h"
#include "AppInfo.h"
#include "EngineSetup.h"
#include "Main_Frm.h"
#include "TBrowserProfile.h"
#include "TEmbeddedWB.h"
#include "Unit_MessageBox.h"

namespace {

// Times the exit question: from the main window's close request to the prompt dialog's window
// being exposed on screen. Every question is answered Cancel, so the window stays.
class PromptTimer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PromptTimer)

public:
    PromptTimer(TForm_Main *form, int warmUp, int count, QObject *parent)
        : QObject(parent), m_form(form), m_warmUp(warmUp), m_count(count)
    {
        qApp->installEventFilter(this);
    }

    void start() { QTimer::singleShot(500, this, &PromptTimer::openOnce); }

    QList<double> samples;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && m_waiting && Form_MessageBox
            && watched == Form_MessageBox->windowHandle()) {
            m_waiting = false;
            const double ms = double(m_clock.nsecsElapsed()) / 1e6;
            if (m_opened > m_warmUp)
                samples.append(ms);
            QTimer::singleShot(0, Form_MessageBox, [] { Form_MessageBox->setModalResult(mrCancel); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void openOnce()
    {
        if (m_opened == m_warmUp + m_count) {
            QApplication::exit(0);
            return;
        }
        ++m_opened;
        m_waiting = true;
        m_clock.start();
        m_form->close(); // asks the question and returns once it is answered
        // Let the dialog's window leave the screen before the next question.
        QTimer::singleShot(30, this, &PromptTimer::openOnce);
    }

    TForm_Main *m_form;
    int m_warmUp;
    int m_count;
    int m_opened = 0;
    bool m_waiting = false;
    QElapsedTimer m_clock;
};

double percentile(QList<double> sorted, double p)
{
    std::sort(sorted.begin(), sorted.end());
    const qsizetype i = std::min(sorted.size() - 1, qsizetype(p / 100.0 * double(sorted.size())));
    return sorted.at(i);
}

} // namespace

// quornel_prompt_bench URL [COUNT]: prints "prompt p50 MS p95 MS min MS max MS n COUNT".
int main(int argc, char *argv[])
{
    PrepareBrowserEngine();
    QApplication app(argc, argv);
    InitialiseApplication();
    InstallAccessibleFactory();
    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    if (argc > 1)
        settings.startUrl = QUrl(QString::fromLocal8Bit(argv[1]));
    const int count = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 200;

    int exitCode = 0;
    QList<double> samples;
    {
        TForm_Main form(settings);
        form.showMaximized();
        PromptTimer timer(&form, 5, count, &app);
        QObject::connect(form.WebBrowser(), &QWebEngineView::loadFinished, &timer, &PromptTimer::start,
                         Qt::SingleShotConnection);
        exitCode = app.exec();
        samples = timer.samples;
    }
    TBrowserProfile::endProgram();
    if (exitCode != 0 || samples.size() != count)
        return 1;
    const auto [min, max] = std::minmax_element(samples.cbegin(), samples.cend());
    QTextStream(stdout) << "prompt p50 " << percentile(samples, 50) << " p95 "
                        << percentile(samples, 95) << " min " << *min << " max " << *max << " n "
                        << samples.size() << Qt::endl;
    return 0;
}

#include "prompt_bench.moc"
