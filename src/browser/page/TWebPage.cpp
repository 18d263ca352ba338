#include "TWebPage.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "PageDialog.h"
#include "TOutsideAddresses.h"
#include "TOpenDialogs.h"
#include "TPageDialogPolicy.h"
#include "BrowserLog.h"

namespace {

const QString EndUrl = QStringLiteral("about:blank");

// Where the page's file dialog opens: the folder the engine proposes, or the folder of the file
// it proposes, where that is there (its default, ~/Documents, often is not); else where the
// downloads' save question opens, the download folder, or home.
QString dialogFolder(const QFileInfo &proposed)
{
    QStringList candidates;
    if (proposed.isAbsolute())
        candidates << (proposed.isDir() ? proposed.absoluteFilePath() : proposed.absolutePath());
    candidates << QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    for (const QString &folder : std::as_const(candidates))
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    return QDir::homePath();
}

} // namespace

TWebPage::TWebPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_dialogPolicy(new TPageDialogPolicy(this))
{
    refuseWhatThePageMayNotHave();
    // What is dropped on a page that does not take it itself goes nowhere: the engine would open
    // it in a window of its own, and a file from the desktop is refused there.
    settings()->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    // Mail and telephone addresses are asked about before they go to the desktop (see TOutsideAddresses).
    TOutsideAddresses::instance();
}

TOpenDialogs *TWebPage::openDialogs() const
{
    if (TOpenDialogs *owner = TOpenDialogs::of(QWebEngineView::forPage(this)))
        m_openDialogs = owner;
    return m_openDialogs;
}

bool TWebPage::showsNothing() const
{
    return history()->count() == 0;
}

bool TWebPage::certificateNotYetValid(const QUrl &url) const
{
    return m_refusedCertificateNotYetValid && url.host() == m_refusedCertificateHost;
}

void TWebPage::refuseWhatThePageMayNotHave()
{
    // No camera, microphone, location, notifications, screen capture or mouse lock.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &origin, QWebEnginePage::Feature feature) {
                qCDebug(lcBrowser) << "refused" << feature << "to" << origin.toString()
                                   << ": the program gives pages no devices, location or notifications";
                setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    // A bad certificate ends in the engine's error page; there is no "continue anyway".
    connect(this, &QWebEnginePage::certificateError, this,
            [this](QWebEngineCertificateError error) {
                qCDebug(lcBrowser).noquote() << "certificate of" << error.url().toString() << "refused:"
                                             << error.description();
                const QList<QSslCertificate> chain = error.certificateChain();
                m_refusedCertificateHost = error.url().host();
                m_refusedCertificateNotYetValid = !chain.isEmpty()
                                                  && chain.constFirst().effectiveDate() > QDateTime::currentDateTime();
                error.rejectCertificate();
            });
}

void TWebPage::end()
{
    if (m_ending)
        return;
    m_ending = true;
    // A renderer that is gone has no handlers left to run.
    if (renderProcessPid() <= 0 || url().isEmpty()) {
        m_ended = true;
        Q_EMIT ended();
        return;
    }
    connect(this, &QWebEnginePage::loadFinished, this, [this] {
        if (m_ended || url() != QUrl(EndUrl))
            return;
        m_ended = true;
        Q_EMIT ended();
    });
    // Its name goes first: the page lives on a while, and its opener's window.open() with that
    // name would otherwise find it, closed, and open nothing.
    runJavaScript(QStringLiteral("window.name = ''"), QWebEngineScript::ApplicationWorld);
    // Leaving the document is what runs its goodbye; closing the engine's page would not.
    setUrl(QUrl(EndUrl));
}

bool TWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (m_ending) {
        if (url == QUrl(EndUrl))
            return true;
        qCDebug(lcBrowser).noquote() << "navigation to" << url.toString() << "refused: the page is closing";
        return false;
    }
    // The web application has no business with the user's files.
    if (url.isLocalFile() || url.scheme() == QLatin1String("file")) {
        qCDebug(lcBrowser).noquote() << "navigation to" << url.toString()
                                     << "refused: the page may not open the user's files";
        return refuseNavigation(isMainFrame);
    }
    switch (TOutsideAddresses::verdict(url)) {
    case TOutsideAddresses::Shown:
        break;
    case TOutsideAddresses::Asked:
        // The engine hands it to the desktop next, if a click asked for it; the question comes then.
        TOutsideAddresses::instance()->expect(this, url);
        break;
    case TOutsideAddresses::Refused:
        qCDebug(lcBrowser).noquote() << "navigation to" << url.toString(QUrl::FullyEncoded)
                                     << "refused: no program outside the window opens it for a page";
        return refuseNavigation(isMainFrame);
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

bool TWebPage::refuseNavigation(bool isMainFrame)
{
    // A window opened for nothing but this address would stay empty.
    if (isMainFrame && showsNothing())
        QMetaObject::invokeMethod(this, &TWebPage::nothingToShow, Qt::QueuedConnection);
    return false;
}

void TWebPage::triggerAction(WebAction action, bool checked)
{
    if (action == Reload || action == ReloadAndBypassCache)
        m_dialogPolicy->reloadRequested();
    QWebEnginePage::triggerAction(action, checked);
}

void TWebPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    // A closing page has no window left to ask over.
    if (m_ending)
        return;
    if (!m_dialogPolicy->handles())
        return QWebEnginePage::javaScriptAlert(securityOrigin, msg);
    m_dialogPolicy->alert(securityOrigin, msg);
}

bool TWebPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    // The user has already decided to go: a page that asks whether it may be left is left.
    if (m_ending)
        return TPageDialogPolicy::isLeavePageQuestion(msg);
    if (!m_dialogPolicy->handles())
        return QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
    return m_dialogPolicy->confirm(securityOrigin, msg);
}

bool TWebPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                                QString *result)
{
    if (m_ending)
        return false;
    if (!m_dialogPolicy->handles())
        return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
    return m_dialogPolicy->prompt(securityOrigin, msg, defaultValue, result);
}

QStringList TWebPage::chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                                  const QStringList &acceptedMimeTypes)
{
    if (m_ending || (openDialogs() && !openDialogs()->mayRaise()))
        return {};
    QWebEngineView *view = QWebEngineView::forPage(this);
    // On the heap: the window it belongs to may close and take it along while it is open.
    QPointer<QFileDialog> dialog = new QFileDialog(view ? view->window() : nullptr);
    const auto done = qScopeGuard([&dialog] { delete dialog; });
    dialog->setObjectName(QStringLiteral("FileDialog_Page"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    switch (mode) {
    case FileSelectOpen:
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case FileSelectOpenMultiple:
        dialog->setFileMode(QFileDialog::ExistingFiles);
        break;
    case FileSelectUploadFolder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    case FileSelectSave:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        break;
    }
    // The page's own types (".csv", "image/*") narrow the list; the user can always see all files.
    QStringList patterns;
    const QMimeDatabase mimes;
    for (const QString &type : acceptedMimeTypes) {
        if (type.startsWith(u'.'))
            patterns.append(u'*' + type);
        else if (const QMimeType mime = mimes.mimeTypeForName(type); mime.isValid())
            patterns.append(mime.globPatterns());
    }
    if (!patterns.isEmpty())
        dialog->setNameFilters({patterns.join(u' '), QStringLiteral("所有文件 (*)")});
    const QFileInfo proposed(oldFiles.value(0));
    const QString folder = dialogFolder(proposed);
    dialog->setDirectory(folder);
    // Only the proposed file's name: its own folder may be another.
    if (!proposed.filePath().isEmpty() && !proposed.isDir())
        dialog->selectFile(QDir(folder).filePath(proposed.fileName()));

    if (RunPageDialog(dialog, view) != QDialog::Accepted || !dialog)
        return {};
    return dialog->selectedFiles();
}

void TWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                        int lineNumber, const QString &sourceID)
{
    // The engine's own error page logs a deprecation note of its own each time it shows.
    if (QUrl(sourceID).scheme() == QLatin1String("chrome-error"))
        return;
    // The page's console is for whoever debugs the web application, not for the terminal.
    const char *levelName = level == ErrorMessageLevel ? "error" : level == WarningMessageLevel ? "warning" : "info";
    qCDebug(lcPageConsole).noquote() << levelName << sourceID + u':' + QString::number(lineNumber) << message;
}
