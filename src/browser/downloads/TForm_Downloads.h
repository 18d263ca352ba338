#pragma once

#include <QDialog>

class QLabel;
class QVBoxLayout;
class QWebEngineDownloadRequest;
class TDownloadRow;

// The downloads window: one row per file with its progress, and a plain message when it fails.
class TForm_Downloads final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_Downloads)

public:
    explicit TForm_Downloads(QWidget *parent = nullptr);

    // Precondition: the download has been accepted; it is to be saved as `target`. A resumed
    // download's row (same id) makes room for the new one.
    TDownloadRow *add(QWebEngineDownloadRequest *download, const QString &target);

    // The text of the row of `download` (its state, or why it failed).
    QString stateText(const QWebEngineDownloadRequest *download) const;

    // Shows the window in front, with the keyboard (Ctrl+J).
    void bringForward();

private:
    TDownloadRow *rowOf(const QWebEngineDownloadRequest *download) const;
    void comeForward();

    QVBoxLayout *m_rows = nullptr;
    QLabel *m_empty = nullptr;
};
