/*
 * Brings up the main window with a loaded page and keyboard focus, and lets a test wait for loads
 * and run scripts. The waits turn the event loop and are bounded; running out of time gives null,
 * false or an invalid QVariant.
 */
#include "BrowserFixture.h"

#include <memory>

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include "DesktopTools.h"
#include "TEmbeddedWB.h"

namespace BrowserFixture {

std::unique_ptr<TForm_Main> openMainWindow(const QUrl &url)
{
    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    settings.startUrl = url;
    auto form = std::make_unique<TForm_Main>(settings);
    // Made before the window is shown, because a quick page may finish loading while the exposure
    // is still awaited; the recorded signal then replaces the wait.
    QSignalSpy loaded(form->WebBrowser()->page(), &QWebEnginePage::loadFinished);
    form->showMaximized();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    if (loaded.isEmpty() && !loaded.wait(15000))
        return nullptr;
    if (!loaded.constFirst().constFirst().toBool())
        return nullptr;
    DesktopTools::wmActivate(form.get());
    if (!QTest::qWaitForWindowActive(form.get()))
        return nullptr;
    form->WebBrowser()->setFocus();
    return form;
}

bool waitForLoad(QWebEnginePage *page, int timeoutMs)
{
    // Only a load that finishes after this point counts, so the call has to come before the event
    // loop can deliver the signal.
    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    return loaded.wait(timeoutMs) && loaded.constFirst().constFirst().toBool();
}

QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    // The page answers late or only as it goes (then with nothing) when its renderer is gone: the
    // answer outlives this call.
    struct Answer
    {
        QVariant result;
        bool done = false;
    };
    const auto answer = std::make_shared<Answer>();
    page->runJavaScript(script, [answer](const QVariant &v) {
        answer->result = v;
        answer->done = true;
    });
    if (!QTest::qWaitFor([&] { return answer->done; }, 10000))
        return {};
    return answer->result;
}

QPoint centreOf(const QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

} // namespace BrowserFixture
