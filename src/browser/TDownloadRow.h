#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class QWebEngineDownloadRequest;

namespace Ui {
class TDownloadRow;
}

// One file of the downloads window: its name, progress and state, and a button that cancels it.
// The only listener of its request: what the download manager needs to know, it hears from here.
class TDownloadRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDownloadRow)

public:
    // Precondition: the download has been accepted; it is to be saved as `target`.
    TDownloadRow(QWebEngineDownloadRequest *download, const QString &target, QWidget *parent);
    ~TDownloadRow() override;

    QWebEngineDownloadRequest *download() const { return m_download; }
    quint32 downloadId() const { return m_id; }

    // The download is complete and has its name.
    void setSaved(const QString &path);
    // Complete, but it could not be given its name: it is still there under `partial`.
    void setSaveFailed(const QString &partial);

    // Its state, or why it failed.
    QString stateText() const;

Q_SIGNALS:
    void finished();
    void interrupted();
    // It failed, and that must not go unseen behind the main window.
    void failed();

private:
    void showProgress();
    void showFailure(const QString &text);

    std::unique_ptr<Ui::TDownloadRow> ui;
    QPointer<QWebEngineDownloadRequest> m_download;
    quint32 m_id = 0;
};
