/*
 * Equips one browser view with its helpers and wires them together: the hang watch reports to the
 * crash guard, and the page's sign-in requests go to a dialog. All of it happens in the
 * constructor.
 */
#include "TBrowserFeatures.h"

#include <QAuthenticator>
#include <QWebEngineView>

#include "TBrowserKeys.h"
#include "TCrashGuard.h"
#include "TForm_SignIn.h"
#include "TFullScreen.h"
#include "TLoadingStrip.h"
#include "TPageHangWatch.h"
#include "TPrintCommands.h"
#include "TUserInputWatch.h"

TBrowserFeatures::TBrowserFeatures(QWebEngineView *view)
    : QObject(view)
    , m_crashGuard(new TCrashGuard(view))
    , m_print(new TPrintCommands(view))
{
    setObjectName(QStringLiteral("BrowserBehaviour"));
    new TBrowserKeys(view);
    new TFullScreen(view);
    new TUserInputWatch(view);
    // The crash guard already exists here, made in the initialiser list.
    connect(new TPageHangWatch(view), &TPageHangWatch::reloadRequested, m_crashGuard, &TCrashGuard::reloadStuckPage);
    // The engine waits for the answer inside this call, so the question is asked right here.
    connect(view->page(), &QWebEnginePage::authenticationRequired, view,
            [view](const QUrl &url, QAuthenticator *authenticator) {
                TForm_SignIn::Ask(view, url, authenticator);
            });
    connect(view->page(), &QWebEnginePage::proxyAuthenticationRequired, view,
            [view](const QUrl &url, QAuthenticator *authenticator, const QString &proxyHost) {
                TForm_SignIn::AskForProxy(view, url, proxyHost, authenticator);
            });
    new TLoadingStrip(view);
}
