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
    // The engine hands a resumed download over again (same id): it goes where the user said.
    if (const auto known = m_targets.constFind(download->id()); known != m_targets.cend()) {
        if (known->isEmpty()) {
            download->cancel();
            return;
        }
        save(download, *known);
        return;
    }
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
        m_targets.insert(download->id(), QString());
        download->cancel();
        return;
    }
    const QString target = dialog->selectedFiles().constFirst();
    m_targets.insert(download->id(), target);
    save(download, target);
}

void TDownloadManager::save(QWebEngineDownloadRequest *download, const QString &path)
{
    const QFileInfo target(path);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    download->accept();

    if (!m_window)
        m_window = std::make_unique<TForm_Downloads>(nullptr);
    m_window->add(download);
}
