/*
 * Runs the program's main window against pages from a loopback server in the same process. start()
 * has to succeed first, because loading, scripting and mapping points all go through the form it
 * creates. open() and evaluate() wait in local event loops, which lets the server answer
 * meanwhile, and both give up after a time limit.
 */
#include "HostPageFixture.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include "DesktopTools.h"
#include "TEmbeddedWB.h"
#include "Unit_MessageBox.h"

HostPageFixture::~HostPageFixture()
{
    // Stopped first, so that no pending answer acts while the form goes away; the form is null
    // when start() failed early.
    m_driver.stop();
    if (m_form)
        m_form->hide();
}

bool HostPageFixture::start()
{
    // The tests run from anywhere: the source folder comes with the test's environment.
    const QString pages = qEnvironmentVariable("QUORNEL_SOURCE_DIR") + QStringLiteral("/tests/pages/host");
    if (!m_server.listen() || !QFileInfo::exists(pages + QStringLiteral("/dialogs.html"))) {
        qWarning("no loopback server or no pages in %s (QUORNEL_SOURCE_DIR)", qPrintable(pages));
        return false;
    }
    m_server.serveFolder(pages, "/host", "/host/dialogs.html");

    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    // Holds the port that listen() picked, so it can only be built after it.
    settings.startUrl = m_server.url(QStringLiteral("/host/dialogs.html"));
    m_form = std::make_unique<TForm_Main>(settings);
    QSignalSpy loaded(m_form->WebBrowser()->page(), &QWebEnginePage::loadFinished);
    m_form->showMaximized();
    return QTest::qWaitForWindowActive(m_form.get()) && loaded.wait(20000);
}

void HostPageFixture::prepare()
{
    m_driver.stop();
    DesktopTools::wmActivate(m_form.get());
    QTRY_VERIFY(m_form->isActiveWindow());
}

bool HostPageFixture::open(const QString &page)
{
    const QUrl url = m_server.url(QStringLiteral("/host/") + page);
    // A load still finishing from before may report first; wait for this one.
    bool loaded = false;
    QEventLoop wait;
    QWebEnginePage *webPage = m_form->WebBrowser()->page();
    QObject::connect(webPage, &QWebEnginePage::loadFinished, &wait, [&](bool ok) {
        // A failed load, or one of another address, leaves the loop running, so failure is
        // reported only once the 15 s are over.
        loaded = ok && webPage->url() == url;
        if (loaded)
            wait.quit();
    });
    QTimer::singleShot(15000, &wait, &QEventLoop::quit);
    m_form->WebBrowser()->Navigate2(url);
    wait.exec();
    return loaded;
}

QVariant HostPageFixture::evaluate(const QString &script)
{
    // The page may be gone by the time it answers; the loop's lifetime guards the answer.
    auto wait = std::make_shared<QEventLoop>();
    // Returned as it stands after 20 s without an answer, which tells a silent page from a script
    // that yields no value.
    auto answer = std::make_shared<QVariant>(QStringLiteral("<no answer>"));
    m_form->WebBrowser()->page()->runJavaScript(script, [wait, answer](const QVariant &value) {
        *answer = value;
        wait->quit();
    });
    QTimer::singleShot(20000, wait.get(), &QEventLoop::quit);
    wait->exec();
    return *answer;
}

QPoint HostPageFixture::pagePointToGlobal(const QPoint &pagePoint) const
{
    QWidget *view = m_form->WebBrowser();
    // Where the view has a focus proxy, that widget shows the page, so the point is taken in its
    // coordinates.
    return (view->focusProxy() ? view->focusProxy() : view)->mapToGlobal(pagePoint);
}

WindowDriver::Plan HostPageFixture::dialogAnswers(const QList<WindowDriver::Action> &actions)
{
    WindowDriver::Plan plan;
    plan.match = [](QWidget *w) { return qobject_cast<QDialog *>(w) && !qobject_cast<TForm_MessageBox *>(w); };
    plan.actions = actions;
    // The cast relies on `match` having let only dialogs through.
    plan.beyond = [](QWidget *w) { static_cast<QDialog *>(w)->reject(); };
    plan.intervalMs = 30;
    return plan;
}

QImage HostPageFixture::appIcon16()
{
    // One fixed format, as QImage counts images of different formats as unequal.
    return QApplication::windowIcon().pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}
