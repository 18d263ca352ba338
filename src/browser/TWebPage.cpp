/*
 * Decides what a web page may do in the program: where it navigates, which permissions it gets,
 * and how its script dialogs, file choosers and console messages appear. The engine reaches this
 * code through signals connected in the constructor and through the overridden virtual methods.
 * Script dialogs go to TScriptDialogs when it handles them and to Qt's own boxes otherwise. File
 * choosing runs a Qt dialog through RunPageDialog, which returns only when the dialog is answered
 * or gone.
 */
#include "TWebPage.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineCertificateError>
#include <QWebEngineView>

#include "PageDialog.h"
#include "TPageHold.h"
#include "TScriptDialogs.h"
#include "BrowserLog.h"

TWebPage::TWebPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_scriptDialogs(new TScriptDialogs(this))
{
    // Connected during construction, so the refusals are in place before the page can load
    // anything.
    refuseWhatThePageMayNotHave();
}

void TWebPage::refuseWhatThePageMayNotHave()
{
    // No camera, microphone, location, notifications, screen capture or mouse lock.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &origin, QWebEnginePage::Feature feature) {
                qCDebug(lcBrowser) << "refused" << feature << "to" << origin.toString()
                                   << ": the program gives pages no devices, location or notifications";
                // The engine leaves the page's request open until it gets an answer, so the denial
                // has to be set explicitly.
                setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    // A bad certificate ends in the engine's error page; there is no "continue anyway".
    connect(this, &QWebEnginePage::certificateError, this,
            [](QWebEngineCertificateError error) {
                qCDebug(lcBrowser).noquote() << "certificate of" << error.url().toString() << "refused:"
                                             << error.description();
                error.rejectCertificate();
            });
}

// Returning false drops the navigation. The file test does not look at isMainFrame, so a frame is
// refused just as the whole page is.
bool TWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // The web application has no business with the user's files.
    if (url.isLocalFile() || url.scheme() == QLatin1String("file")) {
        qCDebug(lcBrowser).noquote() << "navigation to" << url.toString()
                                     << "refused: the page may not open the user's files";
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void TWebPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    // Asked again at each call, so the choice between the two kinds of box can change while the
    // page lives.
    if (!m_scriptDialogs->handles())
        return QWebEnginePage::javaScriptAlert(securityOrigin, msg);
    m_scriptDialogs->alert(securityOrigin, msg);
}

// The return value is the page's answer, so neither branch can return before there is one.
bool TWebPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    if (!m_scriptDialogs->handles())
        return QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
    return m_scriptDialogs->confirm(securityOrigin, msg);
}

// The entered text travels back through result and the return value says whether it was accepted,
// so both branches must be given the pointer.
bool TWebPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                                QString *result)
{
    if (!m_scriptDialogs->handles())
        return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
    return m_scriptDialogs->prompt(securityOrigin, msg, defaultValue, result);
}

// Gives the engine the chosen paths; an empty list counts as a cancelled choice.
QStringList TWebPage::chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                                  const QStringList &acceptedMimeTypes)
{
    // While a hold is active no dialog opens, and the page is answered as if the user had
    // cancelled.
    if (TPageHold::active())
        return {};
    // Null when no view shows this page; the dialog then has no parent and RunPageDialog has no
    // page to disable.
    QWebEngineView *view = QWebEngineView::forPage(this);
    QFileDialog dialog(view ? view->window() : nullptr);
    dialog.setObjectName(QStringLiteral("FileDialog_Page"));
    // RunPageDialog shows, raises and marks the widget itself, so the widget must be what the user
    // sees. Qt wants this option set before the other properties.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    switch (mode) {
    case FileSelectOpen:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileSelectOpenMultiple:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case FileSelectUploadFolder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    case FileSelectSave:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    }
    // The page's own types (".csv", "image/*") narrow the list; the user can always see all files.
    QStringList patterns;
    const QMimeDatabase mimes;
    for (const QString &type : acceptedMimeTypes) {
        // For example, ".csv" becomes "*.csv" and "image/png" becomes "*.png"; a type the MIME
        // database does not know adds nothing.
        if (type.startsWith(u'.'))
            patterns.append(u'*' + type);
        else if (const QMimeType mime = mimes.mimeTypeForName(type); mime.isValid())
            patterns.append(mime.globPatterns());
    }
    // The patterns form one filter, such as "*.csv *.png", listed first and so preselected.
    // Without patterns no filter is set.
    if (!patterns.isEmpty())
        dialog.setNameFilters({patterns.join(u' '), QStringLiteral("所有文件 (*)")});
    if (!oldFiles.isEmpty())
        dialog.selectFile(oldFiles.constFirst());

    // Also the way out when the window holding the page is hidden while the dialog is open: the
    // dialog is then rejected.
    if (RunPageDialog(&dialog, view) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void TWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                        int lineNumber, const QString &sourceID)
{
    // The engine's own error page logs a deprecation note of its own each time it shows.
    if (QUrl(sourceID).scheme() == QLatin1String("chrome-error"))
        return;
    // The page's console is for whoever debugs the web application, not for the terminal.
    const char *levelName = level == ErrorMessageLevel ? "error" : level == WarningMessageLevel ? "warning" : "info";
    // Levels other than error and warning are logged as info; the place reads like "app.js:12".
    qCDebug(lcPageConsole).noquote() << levelName << sourceID + u':' + QString::number(lineNumber) << message;
}
