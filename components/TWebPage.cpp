#include "TWebPage.h"

#include <QWebEngineCertificateError>

TWebPage::TWebPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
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
