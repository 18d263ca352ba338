#include "TWebPage.h"

#include <QWebEngineCertificateError>

#include "TScriptDialogs.h"

TWebPage::TWebPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_scriptDialogs(new TScriptDialogs(this))
{
    refuseWhatThePageMayNotHave();
}

void TWebPage::refuseWhatThePageMayNotHave()
{
    // No camera, microphone, location, notifications, screen capture or mouse lock.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &origin, QWebEnginePage::Feature feature) {
                setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    // A bad certificate ends in the engine's error page; there is no "continue anyway".
    connect(this, &QWebEnginePage::certificateError, this,
            [](QWebEngineCertificateError error) { error.rejectCertificate(); });
}

bool TWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // The web application has no business with the user's files.
    if (url.isLocalFile() || url.scheme() == QLatin1String("file"))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void TWebPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    if (!m_scriptDialogs->handles())
        return QWebEnginePage::javaScriptAlert(securityOrigin, msg);
    m_scriptDialogs->alert(securityOrigin, msg);
}

bool TWebPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    if (!m_scriptDialogs->handles())
        return QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
    return m_scriptDialogs->confirm(securityOrigin, msg);
}

bool TWebPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                                QString *result)
{
    if (!m_scriptDialogs->handles())
        return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
    return m_scriptDialogs->prompt(securityOrigin, msg, defaultValue, result);
}

void TWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                        int lineNumber, const QString &sourceID)
{
    // The engine's own error page logs a deprecation note of its own each time it shows.
    if (QUrl(sourceID).scheme() == QLatin1String("chrome-error"))
        return;
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}
