#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>
#include <vector>

// One program per profile. The first program on a data folder holds a lock file in it and
// listens for later starts on sockets of its user's own; a later start asks it to come forward
// and ends. Only a program that answers keeps a later start out: a lock whose owner does not
// answer (a crash, a kill, a power cut that left it empty, a profile copied from another
// machine) is stale and is taken over. A program that is ending says so, and a later start
// waits for it to let go and then starts.
class TProgramLock final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TProgramLock)

public:
    enum class Outcome {
        // This program is the one on the profile.
        First,
        // The lock file cannot be made (the folder cannot be written): this program runs, and
        // only the socket keeps a later start out.
        Unguarded,
        // Another program runs on the profile and has come forward: this start ends.
        HandedOver,
        // Another program holds the profile and neither ends nor lets go: this start cannot go on.
        StillEnding,
        // A stale lock could not be removed: this start cannot go on.
        LockStuck,
    };
    Q_ENUM(Outcome)

    explicit TProgramLock(const QString &dataFolder, QObject *parent = nullptr);
    // Lets go of the lock first, then of the socket: a later start that still reaches the socket
    // finds the lock free once it hears the socket go.
    ~TProgramLock() override;

    Outcome acquire();
    // From now on later starts are told that this program is ending; they wait for it to end.
    void beginEnding();

    QString lockFileName() const { return m_lock->fileName(); }

    // How long a later start waits for an ending program to let go of the profile.
    static constexpr int EndingWaitMs = 10000;

Q_SIGNALS:
    // A later start asked the running program to come forward.
    void comeForwardRequested();

private:
    enum class Answer { None, ComingForward, Ending };
    enum class TakeOver { Taken, Changed, Stuck, Unwritable };

    // A private folder where the program listens for later starts, and where later starts ask.
    struct HandOverPlace {
        QString folder;
        QString name;
        // Made when the program listens, removed when it ends (the one beside the lock).
        bool ownFolder = false;
        // Held while listening: the socket's address may lead through it.
        int folderFd = -1;
        std::unique_ptr<QLocalServer> server;
    };

    Answer askRunning() const;
    // True when a program was reached at `place` within `reachMs`, with its answer.
    bool askAt(const HandOverPlace &place, int reachMs, Answer *answer) const;
    bool listen();
    bool listenAt(HandOverPlace &place);
    bool waitForLock(int timeoutMs);
    // Replaces the lock file by this program's if it still holds `held`.
    TakeOver takeOverStale(const QByteArray &held);
    QByteArray lockContents() const;
    void onNewConnection(QLocalServer *server);

    static inline const QByteArray ComeForward = QByteArrayLiteral("come-forward\n");
    static inline const QByteArray WillComeForward = QByteArrayLiteral("forward\n");
    static inline const QByteArray IsEnding = QByteArrayLiteral("ending\n");
    // How long a later start tries to reach the socket: the lock's owner listens right after it
    // has taken the lock.
    static constexpr int ReachMs = 800;
    // How long a later start waits for the answer of a program it has reached: the program may
    // be busy starting its engine.
    static constexpr int AnswerMs = 5000;

    QString m_dataFolder;
    std::unique_ptr<QLockFile> m_lock;
    std::vector<HandOverPlace> m_places;
    bool m_ending = false;
};
