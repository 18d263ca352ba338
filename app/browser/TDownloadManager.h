#pragma once

#include <QHash>
#include <QObject>
#include <memory>

class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWidget;
class TForm_Downloads;

// What the engine hands over as a download: the user picks where it goes in a save dialog,
// the progress window shows it, and the file is only ever saved, never opened or run.
class TDownloadManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDownloadManager)

public:
    explicit TDownloadManager(QWebEngineProfile *profile);
    ~TDownloadManager() override;

    TForm_Downloads *progressWindow() const { return m_window.get(); }

Q_SIGNALS:
    // The save dialog is about to be shown (tests answer it as a user would).
    void saveDialogShown(QWidget *dialog);

private:
    void downloadRequested(QWebEngineDownloadRequest *download);
    void save(QWebEngineDownloadRequest *download, const QString &path);

    std::unique_ptr<TForm_Downloads> m_window;
    QHash<quint32, QString> m_targets; // by download id; empty: the user said no
    bool m_asking = false;
};
