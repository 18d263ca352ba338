#pragma once

#include <QDialog>

class QLabel;
class QVBoxLayout;
class QWebEngineDownloadRequest;

// The downloads window: one row per file with its progress, and a plain message when it fails.
class TForm_Downloads final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_Downloads)

public:
    explicit TForm_Downloads(QWidget *parent = nullptr);

    // Precondition: the download has been accepted; it is to be saved as `target`.
    void add(QWebEngineDownloadRequest *download, const QString &target);
    // The download is complete and has its name.
    void setSaved(const QWebEngineDownloadRequest *download, const QString &path);
    // Complete, but it could not be given its name: it is still there under `partial`.
    void setSaveFailed(const QWebEngineDownloadRequest *download, const QString &partial);

    // The text of the row of `download` (its state, or why it failed).
    QString stateText(const QWebEngineDownloadRequest *download) const;

private:
    QLabel *stateLabel(const QWebEngineDownloadRequest *download) const;

    QVBoxLayout *m_rows = nullptr;
};
