#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include "TScriptDialog.h"

class QWebEnginePage;

// How a page's script dialogs are shown, and the way out of a page that keeps raising them:
// a dialog that follows the page's previous one within LoopIntervalMs offers to stop the page's
// further dialogs, which are then answered at once (alert: nothing; confirm, prompt: Cancel;
// leave-page question: leave) until the page moves to another site.
class TPageDialogPolicy final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPageDialogPolicy)

public:
    enum Mode {
        EngineDialogs,      // the engine's own boxes
        ApplicationDialogs, // TScriptDialog over the page's window; only the page waits
        Silent,             // nothing is shown; every question gets its quiet answer
    };

    static constexpr int LoopIntervalMs = 3000;
    // How often the page's renderer is checked on while its question is open.
    static constexpr int RendererWatchMs = 250;

    explicit TPageDialogPolicy(QWebEnginePage *page);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }
    // False: the page shows the engine's own dialogs.
    bool handles() const { return m_mode != EngineDialogs; }

    void alert(const QUrl &origin, const QString &message);
    // Also carries the engine's leave-page question, which arrives as a confirmation.
    bool confirm(const QUrl &origin, const QString &message);
    bool prompt(const QUrl &origin, const QString &message, const QString &defaultText, QString *result);

    // Whether a confirmation is the engine's leave-page question (a beforeunload handler's).
    static bool isLeavePageQuestion(const QString &message);
    // The page is being reloaded (F5, a reload button): its leave-page question, if it asks one,
    // is asked as a reload's.
    void reloadRequested();

private:
    bool ask(TScriptDialog::Kind kind, const QUrl &origin, const QString &message, const QString &defaultText,
             QString *result);
    static QString originKey(const QUrl &url);
    void onUrlChanged(const QUrl &url);

    QWebEnginePage *m_page;
    Mode m_mode = EngineDialogs;
    QPointer<TScriptDialog> m_dialog; // the one open now
    QTimer m_rendererWatch;
    qint64 m_rendererPid = 0;
    QElapsedTimer m_sinceLastClosed;
    QString m_lastOrigin;
    bool m_reloading = false;
    QString m_pageOrigin;
    QSet<QString> m_suppressed;
};
