#pragma once

#include <QObject>
#include <QTimer>

typedef struct _http_s http_t;

// Asks the print server whether it answers, off the GUI thread and within a bound. Qt's print
// dialog and printer ask the server on the thread they run on and wait as long as it takes: a
// server that has stopped answering would freeze the window. They are used only once this has
// answered; meanwhile the window stays live and can tell the user.
//
// What Qt still asks on the GUI thread (its print dialog's printer list, when the user picks
// another printer) is bounded by a guard: while a guarded window is up, a watch thread that sees
// the GUI thread held longer than stuckMs() shuts down the GUI thread's connections to the server,
// so that libcups gives up at once with an error; until the server answers again, new ones are shut
// down as soon as they appear. The workers' own connections are left alone: they have bounds of
// their own, and at the program's end they are shut down instead, so that no worker holds it up.
class TPrintServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPrintServer)

public:
    enum class State { Answers, NotAnswering };
    Q_ENUM(State)

    explicit TPrintServer(QObject *parent);
    ~TPrintServer() override;

    // Asks once more unless a question is on its way; answered() follows, in this thread.
    void ask();
    bool asking() const { return m_asking; }

    // How long one question may take before the server counts as not answering.
    static int boundMs();

    // Guards the GUI thread against the print server for as long as this object lives.
    void guardGuiThread();
    static int stuckMs();

    // A connection of a worker thread's own to the server (null where none could be made); closed
    // with closeWorker(). At the program's end it is shut down: the worker's next wait on it fails.
    static http_t *connectWorker(int timeoutMs);
    static void closeWorker(http_t *http);

Q_SIGNALS:
    void answered(TPrintServer::State state);
    // The guard cut the GUI thread loose from a print server that did not answer.
    void guiThreadFreed();

private:
    bool m_asking = false;
    bool m_guarding = false;
    QTimer m_heartbeat;
};
