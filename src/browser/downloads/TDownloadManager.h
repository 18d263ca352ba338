#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWebEngineView;
class TDownloadRow;
class TForm_Downloads;
class TUserInputWatch;

// What the engine hands over as a download: the user picks where it goes in a save dialog,
// the progress window shows it, and the file is only ever saved, never opened or run.
// The page has no say in the folder: the question opens in the user's download folder, or in
// the folder the user saved into last in this run, offering the page's name made safe. The file
// is written under a partial name beside its target and takes its name only once complete, so
// a failed or cancelled download never leaves half a file under that name, nor destroys the
// file it was to replace.
// Once the user has cancelled a page's save question, what that page downloads again is refused
// until the user clicks or types in it again: a page cannot bring the question back by itself.
class TDownloadManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDownloadManager)

public:
    static inline const QString PartialSuffix = QStringLiteral(".part");

    explicit TDownloadManager(QWebEngineProfile *profile);
    ~TDownloadManager() override;

    TForm_Downloads *progressWindow() const { return m_window.get(); }
    // Brings the progress window forward, made now when no download has made it yet (Ctrl+J).
    void showProgressWindow();

    // Where the next save question opens.
    QString startFolder() const;

    // The program is ending: downloads still running are cancelled and their partial files
    // removed; completed ones stay. The progress window closes.
    void shutDown();

private:
    struct Target
    {
        QString path;         // empty: the user said no
        QString partial;      // where the engine writes until it is complete
        bool mayReplace = false; // the user agreed to replace a file already there
    };

    void downloadRequested(QWebEngineDownloadRequest *download);
    // A reason to refuse `download` before anything is asked, or nothing.
    std::optional<QString> refusalReason(const QWebEngineDownloadRequest *download) const;
    // The save question: the file the user chose (absolute), or nothing when the user said no.
    std::optional<QString> askWhereToSave(QWebEngineDownloadRequest *download, QWebEngineView *view);
    void save(QWebEngineDownloadRequest *download, const Target &target);
    void finish(QWebEngineDownloadRequest *download, TDownloadRow *row);

    std::unique_ptr<TForm_Downloads> m_window;
    QHash<quint32, Target> m_targets; // by download id
    QList<QPointer<QWebEngineDownloadRequest>> m_running;
    QString m_lastFolder;
    bool m_asking = false;
    // The views whose page's save question the user cancelled, with the count of the user's
    // presses in them then; refused downloads are logged once each time.
    struct Cancelled
    {
        quint64 inputs = 0;
        bool logged = false;
    };
    QHash<const TUserInputWatch *, Cancelled> m_cancelled;
};
