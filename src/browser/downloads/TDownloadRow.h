#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QWebEngineDownloadRequest;

namespace Ui {
class TDownloadRow;
}

// One file of the downloads window: its name, progress and state, and a button that cancels it.
// The only listener of its request: what the download manager needs to know, it hears from here.
// For a screen reader the row reads as its name, state and place; the end of the download (saved,
// failed) is said once, and the keyboard stays on the row when its 取消 goes.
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
    // Gives the keyboard to its 取消, or to the row once that has gone.
    void takeFocus();
    // The line that says it, a notification for a screen reader.
    QLabel *Label_State() const;
    // What a failed download says of why: the engine's reason (`engineText` its own words), as
    // the user sees what happened.
    static QString failureText(int interruptReason, const QString &engineText);

Q_SIGNALS:
    void finished();
    void interrupted();
    // It failed, and that must not go unseen behind the main window.
    void failed();

private:
    void showProgress();
    void showFailure(const QString &text);
    // The row has come to its end (saved, failed or cancelled): said once to a screen reader.
    void ended();
    void updateAccessibleName();

    std::unique_ptr<Ui::TDownloadRow> ui;
    QPointer<QWebEngineDownloadRequest> m_download;
    quint32 m_id = 0;
    bool m_endAnnounced = false;
};
