#include "TProgramLock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

#include "AppLog.h"

TProgramLock::TProgramLock(const QString &dataFolder, QObject *parent)
    : QObject(parent)
    // A name, not a path: on Windows it is a pipe's name; the folder's hash keeps profiles apart.
    , m_serverName(QStringLiteral("QuornelDemo-")
                   + QString::fromLatin1(QCryptographicHash::hash(QDir(dataFolder).absolutePath().toUtf8(),
                                                                  QCryptographicHash::Sha1)
                                             .toHex()
                                             .left(20)))
    , m_lock(std::make_unique<QLockFile>(QDir(dataFolder).filePath(QStringLiteral("QuornelDemo.lock"))))
{
    QDir().mkpath(dataFolder);
    // Held as long as the program runs, however long: only a lock whose process is gone is stale.
    m_lock->setStaleLockTime(0);
    connect(&m_server, &QLocalServer::newConnection, this, &TProgramLock::onNewConnection);
}

TProgramLock::~TProgramLock()
{
    m_server.close();
    m_lock->unlock();
}

bool TProgramLock::acquire()
{
    if (m_lock->tryLock(0)) {
        // The lock is ours, so a socket left under the name is a crashed program's.
        QLocalServer::removeServer(m_serverName);
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server.listen(m_serverName))
            qCWarning(lcApp) << "later starts cannot reach this program:" << m_server.errorString();
        return true;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        qCWarning(lcApp) << "the profile cannot be locked; running without the guard against a second program";
        return true;
    }
    if (!askRunningToComeForward())
        qCWarning(lcApp) << "another program runs on this profile and did not answer; ending";
    return false;
}

bool TProgramLock::askRunningToComeForward() const
{
    // The running program may be just starting, not yet listening.
    const QDeadlineTimer deadline(ReachMs);
    do {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            socket.write(ComeForward);
            const bool sent = socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())));
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return false;
}

void TProgramLock::onNewConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Nothing but the one request is understood; anything else is dropped.
            if (socket->bytesAvailable() < ComeForward.size())
                return;
            if (socket->read(ComeForward.size()) == ComeForward)
                Q_EMIT comeForwardRequested();
            socket->disconnectFromServer();
        });
    }
}
