#pragma once

#include <QObject>

// Asks the print server whether it answers, off the GUI thread and within a bound. Qt's print
// dialog and printer ask the server on the thread they run on and wait as long as it takes: a
// server that has stopped answering would freeze the window. They are used only once this has
// answered; meanwhile the window stays live and can tell the user.
class TPrintServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPrintServer)

public:
    enum class State { Answers, NotAnswering };
    Q_ENUM(State)

    explicit TPrintServer(QObject *parent);

    // Asks once more unless a question is on its way; answered() follows, in this thread.
    void ask();
    bool asking() const { return m_asking; }

    // How long one question may take before the server counts as not answering.
    static int boundMs();

Q_SIGNALS:
    void answered(TPrintServer::State state);

private:
    bool m_asking = false;
};
