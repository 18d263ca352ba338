#include "TPrintServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "BrowserLog.h"

#ifdef QUORNEL_CUPS
#include <cups/cups.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

constexpr int BoundMs = 4000;
// How often a wait on the server looks at the question's time.
constexpr int CheckMs = 250;
// Longer than any answer of a server that works; short enough that the window is not taken for hung.
constexpr int StuckMs = 3000;
constexpr int HeartbeatMs = 250;

#ifdef QUORNEL_CUPS
using Clock = std::chrono::steady_clock;

// What the workers and the guard share; it stays to the very end of the process.
struct Connections
{
    std::mutex mutex;
    std::set<http_t *> workers;
    std::set<int> workerSockets;
    std::atomic<bool> ending{false};
};

Connections &connections()
{
    static auto *shared = new Connections;
    return *shared;
}

// Whether `fd` is a connection to the print server `server` (a socket path, or a host reached at `port`).
bool isServerSocket(int fd, const std::string &server, int port)
{
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode))
        return false;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return false;
    const bool local = !server.empty() && server.front() == '/';
    if (peer.ss_family == AF_UNIX && local) {
        const auto *address = reinterpret_cast<const sockaddr_un *>(&peer);
        return length > offsetof(sockaddr_un, sun_path)
               && server == std::string(address->sun_path, strnlen(address->sun_path, length - offsetof(sockaddr_un, sun_path)));
    }
    if (peer.ss_family == AF_INET && !local)
        return ntohs(reinterpret_cast<const sockaddr_in *>(&peer)->sin_port) == port;
    if (peer.ss_family == AF_INET6 && !local)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(&peer)->sin6_port) == port;
    return false;
}

// Shuts down every worker's connection: each worker's wait on it ends at once, and so can the
// program. libcups connects again after an error: those connections go the same way, for as long
// as a worker has one (a few seconds at most, then the workers' own bounds count).
void shutDownWorkers()
{
    Connections &c = connections();
    c.ending = true;
    const std::string server = cupsServer();
    const int port = ippPort();
    std::thread([&c, server, port] {
        for (int round = 0; round < 150; ++round) {
            {
                const std::lock_guard lock(c.mutex);
                if (c.workers.empty())
                    return;
                for (http_t *http : c.workers)
                    if (const int fd = httpGetFd(http); fd >= 0 && isServerSocket(fd, server, port))
                        ::shutdown(fd, SHUT_RDWR);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }).detach();
    qCDebug(lcBrowser) << "print server: the workers' connections shut down at the end";
}

// The watch thread over the GUI thread, while any window is guarded.
class Guard
{
public:
    static Guard &instance()
    {
        static Guard guard;
        return guard;
    }

    void beat() { m_lastBeat.store(Clock::now().time_since_epoch().count()); }

    void add(TPrintServer *server)
    {
        m_servers.append(server);
        if (m_servers.size() > 1)
            return;
        const char *server_ = cupsServer();
        m_server = server_ ? server_ : "";
        m_port = ippPort();
        m_guiThread = pid_t(::syscall(SYS_gettid));
        beat();
        m_stop = false;
        m_thread = std::thread([this] { run(); });
    }

    void remove(TPrintServer *server)
    {
        m_servers.removeAll(server);
        if (!m_servers.isEmpty() || !m_thread.joinable())
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        m_cutting = false;
    }

    // The server answered a question: connections are left alone again until the GUI thread is held.
    void serverAnswers() { m_cutting = false; }

    ~Guard()
    {
        if (m_thread.joinable()) {
            {
                const std::lock_guard lock(m_mutex);
                m_stop = true;
            }
            m_wake.notify_all();
            m_thread.join();
        }
    }

private:
    void run()
    {
        // A socket found once is cut only when still found the next round: a worker's new connection is
        // known as the worker's by then.
        std::set<int> seen;
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop; })) {
            const auto held = Clock::now() - Clock::time_point(Clock::duration(m_lastBeat.load()));
            // Held and asleep: waiting on something, not busy with work of its own (which may take long).
            if (!m_cutting && (held < std::chrono::milliseconds(StuckMs) || !guiThreadWaits())) {
                seen.clear();
                continue;
            }
            std::set<int> found = serverSockets();
            int cut = 0;
            for (int socket : found)
                if (seen.count(socket) && ::shutdown(socket, SHUT_RDWR) == 0)
                    ++cut;
            seen = std::move(found);
            if (cut == 0)
                continue;
            if (m_cutting.exchange(true)) {
                qCDebug(lcBrowser) << "print server still not answering: connections shut down:" << cut;
                continue;
            }
            qCWarning(lcBrowser) << "print server: the GUI thread waited on it"
                                 << std::chrono::duration_cast<std::chrono::milliseconds>(held).count()
                                 << "ms; its connections shut down:" << cut;
            QMetaObject::invokeMethod(qApp, [] { Guard::instance().freed(); }, Qt::QueuedConnection);
        }
    }

    void freed()
    {
        for (TPrintServer *server : std::as_const(m_servers))
            Q_EMIT server->guiThreadFreed();
    }

    bool guiThreadWaits() const
    {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", int(m_guiThread));
        FILE *file = std::fopen(path, "re");
        if (!file)
            return false;
        char line[512] = {};
        const size_t read = std::fread(line, 1, sizeof line - 1, file);
        std::fclose(file);
        line[read] = 0;
        // "tid (name) state ...": the name may hold spaces and parentheses.
        const char *name = std::strrchr(line, ')');
        return name && name[1] == ' ' && (name[2] == 'S' || name[2] == 'D');
    }

    // This process's connections to the print server that are not a worker's.
    std::set<int> serverSockets() const
    {
        std::set<int> found;
        DIR *folder = opendir("/proc/self/fd");
        if (!folder)
            return found;
        std::set<int> workers;
        {
            Connections &c = connections();
            const std::lock_guard lock(c.mutex);
            workers = c.workerSockets;
        }
        while (const dirent *entry = readdir(folder)) {
            char *end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            if (end == entry->d_name || *end || fd == dirfd(folder) || workers.count(int(fd)))
                continue;
            if (isServerSocket(int(fd), m_server, m_port))
                found.insert(int(fd));
        }
        closedir(folder);
        return found;
    }

    QList<TPrintServer *> m_servers;
    std::string m_server;
    int m_port = 0;
    pid_t m_guiThread = 0;
    std::atomic<Clock::rep> m_lastBeat{0};
    std::atomic<bool> m_cutting{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
};

// One question to the server, bounded as a whole: libcups bounds each wait by itself, and a
// question is several requests (a stalled server took 10 s to count as not answering).
struct Question
{
    QElapsedTimer clock;
    bool timedOut = false;
};

// Asked by libcups each time a wait has gone on for CheckMs: waits on while the question's time lasts.
int waitsOn(http_t *http, void *data)
{
    auto *question = static_cast<Question *>(data);
    if (question->clock.elapsed() < BoundMs)
        return 1;
    // The requests still to come give up at once.
    if (!question->timedOut)
        httpSetTimeout(http, 0.001, waitsOn, data);
    question->timedOut = true;
    return 0;
}

// Runs on a worker thread, on a connection of its own with a bound, so the worker ends too.
TPrintServer::State askCups()
{
    Question question;
    question.clock.start();
    http_t *http = TPrintServer::connectWorker(BoundMs);
    if (!http) {
        // Refused at once: no server runs, and libcups says so at once to Qt's dialog as well.
        return question.clock.elapsed() >= BoundMs ? TPrintServer::State::NotAnswering : TPrintServer::State::Answers;
    }
    httpSetTimeout(http, CheckMs / 1000.0, waitsOn, &question);
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    cupsFreeDests(count, dests);
    TPrintServer::closeWorker(http);
    qCDebug(lcBrowser) << "print server" << cupsServer() << (question.timedOut ? "did not answer" : "answered")
                       << "in" << question.clock.elapsed() << "ms," << count << "printers";
    return question.timedOut ? TPrintServer::State::NotAnswering : TPrintServer::State::Answers;
}
#endif

} // namespace

TPrintServer::TPrintServer(QObject *parent)
    : QObject(parent)
{
    m_heartbeat.setInterval(HeartbeatMs);
#ifdef QUORNEL_CUPS
    connect(&m_heartbeat, &QTimer::timeout, this, [] { Guard::instance().beat(); });
#endif
}

TPrintServer::~TPrintServer()
{
#ifdef QUORNEL_CUPS
    if (m_guarding)
        Guard::instance().remove(this);
#endif
}

int TPrintServer::boundMs() { return BoundMs; }

int TPrintServer::stuckMs() { return StuckMs; }

void TPrintServer::guardGuiThread()
{
    if (m_guarding)
        return;
    m_guarding = true;
#ifdef QUORNEL_CUPS
    Guard::instance().add(this);
    m_heartbeat.start();
#endif
}

http_t *TPrintServer::connectWorker(int timeoutMs)
{
#ifdef QUORNEL_CUPS
    static std::once_flag atEnd;
    std::call_once(atEnd, [] {
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, &shutDownWorkers, Qt::DirectConnection);
    });
    if (connections().ending)
        return nullptr;
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, timeoutMs, nullptr);
    if (!http)
        return nullptr;
    Connections &c = connections();
    const std::lock_guard lock(c.mutex);
    c.workers.insert(http);
    c.workerSockets.insert(httpGetFd(http));
    if (c.ending)
        httpShutdown(http);
    return http;
#else
    Q_UNUSED(timeoutMs);
    return nullptr;
#endif
}

void TPrintServer::closeWorker(http_t *http)
{
#ifdef QUORNEL_CUPS
    if (!http)
        return;
    {
        Connections &c = connections();
        const std::lock_guard lock(c.mutex);
        c.workers.erase(http);
        c.workerSockets.erase(httpGetFd(http));
    }
    httpClose(http);
#else
    Q_UNUSED(http);
#endif
}

void TPrintServer::ask()
{
    if (m_asking)
        return;
    m_asking = true;
#ifdef QUORNEL_CUPS
    QPointer<TPrintServer> self(this);
    QtConcurrent::run(askCups).then(this, [self](State state) {
        if (!self)
            return;
        self->m_asking = false;
        if (state == State::Answers)
            Guard::instance().serverAnswers();
        Q_EMIT self->answered(state);
    });
#else
    // Without CUPS the system's print dialog asks nobody that could stall.
    QMetaObject::invokeMethod(this, [this] {
        m_asking = false;
        Q_EMIT answered(State::Answers);
    }, Qt::QueuedConnection);
#endif
}
