#include "TProgramLock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "AppLog.h"

namespace {

const QString LockName = QStringLiteral("QuornelDemo.lock");

#ifdef Q_OS_UNIX
// A folder only this user can use: nobody else can put a socket of theirs in it. Checked on the
// folder opened, so that what is used is what was checked. Its descriptor, or -1.
int openPrivateFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What a socket in the folder is bound and reached by: its path, or, where that is longer than a
// socket's address holds (a long HOME), the same socket through the folder's descriptor.
QString socketAddress(const QString &folder, int folderFd, const QString &name)
{
    const QString path = QDir(folder).filePath(name);
#ifdef Q_OS_LINUX
    if (QFile::encodeName(path).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return QStringLiteral("/proc/self/fd/%1/%2").arg(folderFd).arg(name);
#else
    Q_UNUSED(folderFd)
#endif
    return path;
}

// Qt opens a stale lock for writing to see that nobody holds it, and so leaves one that this user
// may remove but not write (made read-only, or left by a start as root). Such a lock is checked the
// same way where it can be read, and removed.
bool removeUnwritableLock(const QString &fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno != EACCES)
        return false;
    bool held = false;
    if (fd >= 0) {
        struct flock others = {};
        others.l_type = F_WRLCK;
        others.l_whence = SEEK_SET;
        held = ::flock(fd, LOCK_EX | LOCK_NB) != 0
            || (::fcntl(fd, F_GETLK, &others) == 0 && others.l_type != F_UNLCK);
    }
    const bool removed = !held && ::unlink(path.constData()) == 0;
    if (fd >= 0)
        ::close(fd);
    return removed;
}
#endif

} // namespace

TProgramLock::TProgramLock(const QString &dataFolder, QObject *parent)
    : QObject(parent)
    , m_lock(std::make_unique<QLockFile>(QDir(dataFolder).filePath(LockName)))
{
    QDir().mkpath(dataFolder);
    // The folder itself, however it is reached (a HOME through a link): one profile, one name.
    m_dataFolder = QDir(dataFolder).canonicalPath();
    if (m_dataFolder.isEmpty())
        m_dataFolder = QDir(dataFolder).absolutePath();
    // The folder's hash keeps the profiles of one user apart.
    const QString name = QStringLiteral("QuornelDemo-")
        + QString::fromLatin1(QCryptographicHash::hash(m_dataFolder.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
#ifdef Q_OS_UNIX
    // In the session's runtime folder when it is a private one, and always beside the lock: a
    // start that has no runtime folder, or another one, still finds the program there. Never the
    // temporary folder: that one is everybody's, and TMPDIR differs between starts.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime)) {
        if (const int fd = openPrivateFolder(runtime); fd >= 0) {
            ::close(fd);
            m_places.push_back({runtime, name, false, -1, nullptr});
        }
    }
    m_places.push_back({QDir(m_dataFolder).filePath(QStringLiteral("QuornelDemo.handover")), QStringLiteral("socket"),
                        true, -1, nullptr});
#else
    // A pipe's name; UserAccessOption keeps it the user's own.
    m_places.push_back({QString(), name, false, -1, nullptr});
#endif
    // Held as long as the program runs, however long: only a lock whose process is gone is
    // stale by itself; any other is stale when its owner does not answer.
    m_lock->setStaleLockTime(0);
}

TProgramLock::~TProgramLock()
{
    m_lock->unlock();
    for (HandOverPlace &place : m_places) {
        if (!place.server)
            continue;
        // Removes the socket too.
        place.server->close();
#ifdef Q_OS_UNIX
        ::close(place.folderFd);
        if (place.ownFolder)
            QDir().rmdir(place.folder);
#endif
    }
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
    QStringList unreachable;
    for (HandOverPlace &place : m_places)
        if (!listenAt(place))
            unreachable.append(place.folder);
    if (unreachable.size() == int(m_places.size())) {
        qCWarning(lcApp) << "later starts cannot reach this program: no socket for it at" << unreachable;
        return false;
    }
    return true;
}

bool TProgramLock::listenAt(HandOverPlace &place)
{
    QString address = place.name;
#ifdef Q_OS_UNIX
    if (place.ownFolder)
        QDir().mkdir(place.folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const int folderFd = openPrivateFolder(place.folder);
    if (folderFd < 0) {
        qCInfo(lcApp) << "no private folder for a socket at" << place.folder;
        return false;
    }
    address = socketAddress(place.folder, folderFd, place.name);
#endif
    // The lock is ours (or none can be had, and nobody answered): a socket left under the name
    // is a crashed program's.
    QLocalServer::removeServer(address);
    auto server = std::make_unique<QLocalServer>();
#ifndef Q_OS_UNIX
    // On Unix the private folder keeps others out (and the option would lengthen the path).
    server->setSocketOptions(QLocalServer::UserAccessOption);
#endif
    if (!server->listen(address)) {
        qCInfo(lcApp) << "no socket at" << place.folder << ":" << server->errorString();
#ifdef Q_OS_UNIX
        ::close(folderFd);
        if (place.ownFolder)
            QDir().rmdir(place.folder);
#endif
        return false;
    }
    QLocalServer *listening = server.get();
    connect(listening, &QLocalServer::newConnection, this, [this, listening] { onNewConnection(listening); });
    place.server = std::move(server);
#ifdef Q_OS_UNIX
    place.folderFd = folderFd;
#endif
    return true;
}

TProgramLock::Answer TProgramLock::askRunning() const
{
    // The running program may be just starting: it listens right after it has taken the lock.
    const QDeadlineTimer reach(ReachMs);
    for (;;) {
        for (const HandOverPlace &place : m_places) {
            if (Answer answer; askAt(place, int(qMax<qint64>(1, reach.remainingTime())), &answer))
                return answer;
        }
        if (reach.hasExpired())
            return Answer::None;
        QThread::msleep(50);
    }
}

bool TProgramLock::askAt(const HandOverPlace &place, int reachMs, Answer *answer) const
{
    QLocalSocket socket;
#ifdef Q_OS_UNIX
    const int folderFd = openPrivateFolder(place.folder);
    if (folderFd < 0)
        return false;
    socket.connectToServer(socketAddress(place.folder, folderFd, place.name));
    const bool connected = socket.waitForConnected(reachMs);
    // A connected socket no longer needs its address.
    ::close(folderFd);
#else
    socket.connectToServer(place.name);
    const bool connected = socket.waitForConnected(reachMs);
#endif
    if (!connected)
        return false;
    socket.write(ComeForward);
    const QDeadlineTimer answered(AnswerMs);
    while (!socket.canReadLine() && !answered.hasExpired()
           && socket.waitForReadyRead(int(qMax<qint64>(1, answered.remainingTime())))) {
    }
    const QByteArray line = socket.readLine();
    *answer = line == WillComeForward ? Answer::ComingForward : line == IsEnding ? Answer::Ending : Answer::None;
    return true;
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
    bool removed = m_lock->removeStaleLockFile() || !QFileInfo::exists(m_lock->fileName());
#ifdef Q_OS_UNIX
    removed = removed || removeUnwritableLock(m_lock->fileName());
#endif
    if (!removed) {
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

void TProgramLock::onNewConnection(QLocalServer *server)
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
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
