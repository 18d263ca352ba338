#include "TProgramLock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "AppLog.h"

namespace {

const QString LockName = QStringLiteral("QuornelDemo.lock");

#ifdef Q_OS_UNIX
// A folder only this user can use: nobody else can put a socket of theirs in it.
bool isPrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    return info.isDir() && info.ownerId() == ::geteuid() && !(info.permissions() & others);
}

// The session's runtime folder when it is a private one; else a private folder beside the lock.
// Never the temporary folder: that one is everybody's, and TMPDIR differs between starts.
QString serverFolderFor(const QString &dataFolder, bool *besideTheLock)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    *besideTheLock = runtime.isEmpty() || !QDir::isAbsolutePath(runtime) || !isPrivateFolder(runtime);
    return *besideTheLock ? QDir(dataFolder).filePath(QStringLiteral("QuornelDemo.handover")) : runtime;
}
#endif

} // namespace

TProgramLock::TProgramLock(const QString &dataFolder, QObject *parent)
    : QObject(parent)
    , m_dataFolder(QDir(dataFolder).absolutePath())
    , m_lock(std::make_unique<QLockFile>(QDir(dataFolder).filePath(LockName)))
{
    // The folder's hash keeps the profiles of one user apart.
    const QString name = QStringLiteral("QuornelDemo-")
        + QString::fromLatin1(QCryptographicHash::hash(m_dataFolder.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
#ifdef Q_OS_UNIX
    m_serverFolder = serverFolderFor(m_dataFolder, &m_ownsServerFolder);
    // A socket's path is short (108 bytes): beside the lock it needs no hash.
    m_serverName = QDir(m_serverFolder).filePath(m_ownsServerFolder ? QStringLiteral("socket") : name);
#else
    // A pipe's name; UserAccessOption keeps it the user's own.
    m_serverName = name;
#endif
    QDir().mkpath(dataFolder);
    // Held as long as the program runs, however long: only a lock whose process is gone is
    // stale by itself; any other is stale when its owner does not answer.
    m_lock->setStaleLockTime(0);
    connect(&m_server, &QLocalServer::newConnection, this, &TProgramLock::onNewConnection);
}

TProgramLock::~TProgramLock()
{
    const bool listened = m_server.isListening();
    m_lock->unlock();
    // Removes the socket too.
    m_server.close();
    if (listened && m_ownsServerFolder)
        QDir().rmdir(m_serverFolder);
}

TProgramLock::Outcome TProgramLock::acquire()
{
    bool waitedForEnd = false;
    // A stale lock is taken over in one round; more rounds mean other starts keep taking it.
    for (int round = 0; round < 4; ++round) {
        // Qt removes a lock of a process that is gone by itself.
        if (m_lock->tryLock(0)) {
            listen();
            return Outcome::First;
        }
        const bool lockable = m_lock->error() == QLockFile::LockFailedError;
        const QByteArray held = lockable ? lockContents() : QByteArray();
        switch (askRunning()) {
        case Answer::ComingForward:
            return Outcome::HandedOver;
        case Answer::Ending:
            if (std::exchange(waitedForEnd, true))
                return Outcome::StillEnding;
            // It lets go of the lock as it ends.
            if (lockable && waitForLock(EndingWaitMs)) {
                listen();
                return Outcome::First;
            }
            if (!lockable) {
                const QDeadlineTimer ending(EndingWaitMs);
                while (!ending.hasExpired() && askRunning() == Answer::Ending)
                    QThread::msleep(50);
            }
            continue;
        case Answer::None:
            break;
        }
        TakeOver takeOver = TakeOver::Unwritable;
        if (lockable) {
            qCInfo(lcApp) << "the lock's owner does not answer; taking the lock over:" << m_lock->fileName();
            takeOver = takeOverStale(held);
        }
        switch (takeOver) {
        case TakeOver::Taken:
            return Outcome::First;
        case TakeOver::Changed:
            continue;
        case TakeOver::Stuck:
            return Outcome::LockStuck;
        case TakeOver::Unwritable:
            qCWarning(lcApp) << "the profile cannot be locked:" << m_lock->fileName()
                             << "; only the socket keeps a second program out";
            listen();
            return Outcome::Unguarded;
        }
    }
    return Outcome::LockStuck;
}

void TProgramLock::beginEnding()
{
    m_ending = true;
}

bool TProgramLock::listen()
{
#ifdef Q_OS_UNIX
    if (m_ownsServerFolder && QDir().mkdir(m_serverFolder))
        QFile::setPermissions(m_serverFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!isPrivateFolder(m_serverFolder)) {
        qCWarning(lcApp) << "later starts cannot reach this program: no private folder for its socket at"
                         << m_serverFolder;
        return false;
    }
#endif
    // The lock is ours (or none can be had, and nobody answered): a socket left under the name
    // is a crashed program's.
    QLocalServer::removeServer(m_serverName);
#ifndef Q_OS_UNIX
    // On Unix the private folder keeps others out (and the option would lengthen the path).
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
#endif
    if (!m_server.listen(m_serverName)) {
        qCWarning(lcApp) << "later starts cannot reach this program:" << m_server.errorString();
        return false;
    }
    return true;
}

TProgramLock::Answer TProgramLock::askRunning() const
{
#ifdef Q_OS_UNIX
    if (!isPrivateFolder(m_serverFolder))
        return Answer::None;
#endif
    QLocalSocket socket;
    // The running program may be just starting: it listens right after it has taken the lock.
    const QDeadlineTimer reach(ReachMs);
    for (;;) {
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(int(qMax<qint64>(1, reach.remainingTime()))))
            break;
        if (reach.hasExpired())
            return Answer::None;
        QThread::msleep(50);
    }
    socket.write(ComeForward);
    const QDeadlineTimer answer(AnswerMs);
    while (!socket.canReadLine() && !answer.hasExpired()
           && socket.waitForReadyRead(int(qMax<qint64>(1, answer.remainingTime())))) {
    }
    const QByteArray line = socket.readLine();
    if (line == WillComeForward)
        return Answer::ComingForward;
    if (line == IsEnding)
        return Answer::Ending;
    return Answer::None;
}

bool TProgramLock::waitForLock(int timeoutMs)
{
    // Polled rather than QLockFile's own wait, which sleeps longer each time.
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_lock->tryLock(0)) {
        if (deadline.hasExpired() || m_lock->error() != QLockFile::LockFailedError)
            return false;
        QThread::msleep(50);
    }
    return true;
}

TProgramLock::TakeOver TProgramLock::takeOverStale(const QByteArray &held)
{
    // Two starts that find the same stale lock: the one that takes it over holds this guard
    // until it listens, and the other then finds the lock changed and asks the new owner.
    QLockFile guard(m_lock->fileName() + QStringLiteral(".takeover"));
    guard.setStaleLockTime(AnswerMs);
    if (!guard.tryLock(2 * AnswerMs))
        return guard.error() == QLockFile::LockFailedError ? TakeOver::Stuck : TakeOver::Unwritable;
    if (lockContents() != held)
        return TakeOver::Changed;
    if (!m_lock->removeStaleLockFile() && QFileInfo::exists(m_lock->fileName())) {
        qCWarning(lcApp) << "a stale lock cannot be removed:" << m_lock->fileName();
        return TakeOver::Stuck;
    }
    if (!m_lock->tryLock(0))
        return m_lock->error() == QLockFile::LockFailedError ? TakeOver::Changed : TakeOver::Unwritable;
    listen();
    return TakeOver::Taken;
}

QByteArray TProgramLock::lockContents() const
{
    // The time tells a new lock from the old one even when both are empty (one just being written).
    const QFileInfo info(m_lock->fileName());
    QFile file(m_lock->fileName());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray::number(info.lastModified().toMSecsSinceEpoch());
    return QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + '\n' + file.read(4096);
}

void TProgramLock::onNewConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Nothing but the one request is understood; anything else is dropped.
            if (socket->bytesAvailable() < ComeForward.size())
                return;
            if (socket->read(ComeForward.size()) == ComeForward) {
                socket->write(m_ending ? IsEnding : WillComeForward);
                if (!m_ending)
                    Q_EMIT comeForwardRequested();
            }
            socket->disconnectFromServer();
        });
    }
}
