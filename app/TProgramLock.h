#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

// One program per profile. The first program on a data folder holds a lock file in it and
// listens for later starts; a later start asks it to come forward and ends. A lock left by a
// program that ended without letting go (a crash, a kill) is taken over: it names a process
// that is no longer there.
class TProgramLock final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TProgramLock)

public:
    explicit TProgramLock(const QString &dataFolder, QObject *parent = nullptr);
    ~TProgramLock() override;

    // True: this program is the one on the profile (or the folder cannot be locked at all, and
    // it runs unguarded). False: another one runs, and it has been asked to come forward.
    bool acquire();

Q_SIGNALS:
    // A later start asked the running program to come forward.
    void comeForwardRequested();

private:
    bool askRunningToComeForward() const;
    void onNewConnection();

    static inline const QByteArray ComeForward = QByteArrayLiteral("come-forward\n");
    // How long a later start tries to reach the running program before it gives up.
    static constexpr int ReachMs = 800;

    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
