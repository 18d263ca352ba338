#include "TDownloadManager.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include "TForm_Downloads.h"

TDownloadManager::TDownloadManager(QWebEngineProfile *profile)
    : QObject(profile)
{
    connect(profile, &QWebEngineProfile::downloadRequested, this, &TDownloadManager::downloadRequested);
}

TDownloadManager::~TDownloadManager() = default;

void TDownloadManager::downloadRequested(QWebEngineDownloadRequest *download)
{
    // One question at a time; a download arriving meanwhile is refused rather than stacked.
    if (m_asking) {
        download->cancel();
        return;
    }
    QDir().mkpath(download->downloadDirectory());
    const QString suggested = QDir(download->downloadDirectory()).filePath(download->downloadFileName());

    auto dialog = std::make_unique<QFileDialog>(QApplication::activeWindow(), QStringLiteral("另存为"),
                                                suggested);
    dialog->setObjectName(QStringLiteral("SaveDialog_Download"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Our own widget dialog, so it is a QDialog like the others and gets the same caption and icon.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->selectFile(suggested);

    QPointer<QWebEngineDownloadRequest> guard(download);
    m_asking = true;
    Q_EMIT saveDialogShown(dialog.get());
    const bool accepted = dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
    m_asking = false;
    if (!guard)
        return;
    if (!accepted) {
        download->cancel();
        return;
    }
    const QFileInfo target(dialog->selectedFiles().constFirst());
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    download->accept();

    if (!m_window)
        m_window = std::make_unique<TForm_Downloads>(nullptr);
    m_window->add(download);
}
