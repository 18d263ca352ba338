#pragma once

#include <QDialog>

class QVBoxLayout;
class QWebEngineDownloadRequest;

// The downloads window: one row per file with its progress, and a plain message when it fails.
class TForm_Downloads final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_Downloads)

public:
    explicit TForm_Downloads(QWidget *parent = nullptr);

    // Precondition: the download has been accepted.
    void add(QWebEngineDownloadRequest *download);

    // The text of the row of `download` (its state, or why it failed).
    QString stateText(const QWebEngineDownloadRequest *download) const;

private:
    QVBoxLayout *m_rows = nullptr;
};
