#include "CupsServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <grp.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Replaces what the file held; true only when it opened and write() took the whole text.
bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

const char CupsPdfConf[] = "/etc/cups/cups-pdf.conf";
// A model name in the form lpadmin's -m option takes, not a path on disk.
const char CupsPdfPpd[] = "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd";

} // namespace

CupsServer::CupsServer()
    : m_root(QDir::tempPath() + QStringLiteral("/quornel-cups-XXXXXX"))
{
}

CupsServer::~CupsServer()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        resume();
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000))
            m_cupsd.kill();
        m_cupsd.waitForFinished(5000);
    }
}

QString CupsServer::socketPath() const { return m_root.filePath(QStringLiteral("cups.sock")); }
QString CupsServer::outputDir() const { return m_root.filePath(QStringLiteral("out")); }
QString CupsServer::spoolDir() const { return m_root.filePath(QStringLiteral("spool")); }

// Returns false so that a check can record its reason and leave start() in one statement.
bool CupsServer::fail(const QString &why)
{
    m_why = why;
    return false;
}

// Gives the last 2000 bytes at most, and an empty string while there is no log, so it can be added
// to a message at any stage.
QString CupsServer::errorLog() const
{
    QFile log(m_root.filePath(QStringLiteral("log/error_log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(2000)) : QString();
}

bool CupsServer::start(const QString &queue)
{
    if (geteuid() != 0)
        return fail(QStringLiteral("the cups-pdf printer runs only under a cupsd started as root, and this is not root"));
    const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")});
    const QString lpadmin = QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin")});
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (cupsd.isEmpty() || lpadmin.isEmpty())
        return fail(QStringLiteral("cupsd or lpadmin is not installed (packages cups, cups-client)"));
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")) || !QFileInfo::exists(CupsPdfConf))
        return fail(QStringLiteral("the cups-pdf printer is not installed (package printer-driver-cups-pdf)"));
    if (unshare.isEmpty())
        return fail(QStringLiteral("unshare is not installed"));
    if (!m_root.isValid())
        return fail(QStringLiteral("no temporary folder"));

    // cupsd runs its filters as lp: it must reach its folders.
    QFile::setPermissions(m_root.path(), QFile::permissions(m_root.path()) | QFileDevice::ExeOther | QFileDevice::ReadOther
                                             | QFileDevice::ExeGroup | QFileDevice::ReadGroup);
    for (const char *dir : {"conf", "spool", "tmp", "cache", "state", "log", "out", "pdf-spool"})
        QDir(m_root.path()).mkpath(QString::fromLatin1(dir));
    const QByteArray root = m_root.path().toLocal8Bit();
    const group *lp = getgrnam("lp");
    if (!lp)
        return fail(QStringLiteral("there is no group lp for cupsd's filters"));
    const QByteArray tmp = root + "/tmp", pdfSpool = root + "/pdf-spool", spool = root + "/spool";
    if (chmod(tmp.constData(), 01777) != 0 || chmod(pdfSpool.constData(), 01777) != 0
        || chown(spool.constData(), 0, lp->gr_gid) != 0 || chmod(spool.constData(), 0710) != 0)
        return fail(QStringLiteral("cannot prepare the spool folders"));

    const QByteArray cupsdConf = "Listen " + socketPath().toLocal8Bit() + "\n"
                                 "LogLevel info\nBrowsing Off\nDefaultAuthType None\nWebInterface No\n"
                                 "PreserveJobFiles Yes\nMaxLogSize 0\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    const QByteArray filesConf = "ServerRoot " + root + "/conf\nRequestRoot " + root + "/spool\nTempDir " + root
                                 + "/tmp\nCacheDir " + root + "/cache\nStateDir " + root + "/state\nErrorLog " + root
                                 + "/log/error_log\nAccessLog " + root + "/log/access_log\nPageLog " + root
                                 + "/log/page_log\nUser lp\nGroup lp\nSystemGroup root\n";
    const QByteArray pdfConf = "Out " + root + "/out\nAnonDirName " + root + "/out\nSpool " + root
                               + "/pdf-spool\nLog " + root + "/log\nGrp root\n";
    if (!writeFile(m_root.filePath(QStringLiteral("conf/cupsd.conf")), cupsdConf)
        || !writeFile(m_root.filePath(QStringLiteral("conf/cups-files.conf")), filesConf)
        || !writeFile(m_root.filePath(QStringLiteral("cups-pdf.conf")), pdfConf))
        return fail(QStringLiteral("cannot write the server's configuration"));

    // In a mount namespace of its own, cupsd and the cups-pdf it starts see the test's cups-pdf.conf.
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // A test killed outright (a time-out, a kill -9) takes its server along instead of leaving it
    // running on its folder: the signal survives the exec into cupsd.
    m_cupsd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_cupsd.start(unshare, {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                            QStringLiteral("sh"), QStringLiteral("-c"),
                            QStringLiteral("mount --bind \"$1\" \"$2\" && exec \"$3\" -f -c \"$4\" -s \"$5\""),
                            QStringLiteral("sh"), m_root.filePath(QStringLiteral("cups-pdf.conf")),
                            QString::fromLatin1(CupsPdfConf), cupsd, m_root.filePath(QStringLiteral("conf/cupsd.conf")),
                            m_root.filePath(QStringLiteral("conf/cups-files.conf"))});
    const QDeadlineTimer deadline(15000);
    while (!QFileInfo::exists(socketPath()) && !deadline.hasExpired()) {
        if (m_cupsd.state() == QProcess::NotRunning || m_cupsd.waitForFinished(50))
            return fail(QStringLiteral("cupsd did not start here: %1 %2")
                            .arg(QString::fromLocal8Bit(m_cupsd.readAll()).trimmed(), errorLog()));
    }
    if (!QFileInfo::exists(socketPath()))
        return fail(QStringLiteral("cupsd did not open its socket within 15 s: %1").arg(errorLog()));

    return addQueue(queue);
}

bool CupsServer::addQueue(const QString &queue, const QStringList &options)
{
    const QString lpadmin = QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin")});
    // pdftocairo turns the job into the PostScript cups-pdf takes with its text intact.
    QStringList arguments = {QStringLiteral("-p"), queue, QStringLiteral("-v"), QStringLiteral("cups-pdf:/"),
                             QStringLiteral("-E"), QStringLiteral("-m"), QString::fromLatin1(CupsPdfPpd),
                             QStringLiteral("-o"), QStringLiteral("pdftops-renderer-default=pdftocairo")};
    for (const QString &option : options)
        arguments << QStringLiteral("-o") << option;
    QProcess admin;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), socketPath());
    admin.setProcessEnvironment(env);
    admin.setProcessChannelMode(QProcess::MergedChannels);
    admin.start(lpadmin, arguments);
    if (!admin.waitForFinished(30000) || admin.exitCode() != 0)
        return fail(QStringLiteral("lpadmin could not add the cups-pdf queue: %1 %2")
                        .arg(QString::fromLocal8Bit(admin.readAll()).trimmed(), errorLog()));
    return true;
}

void CupsServer::pause()
{
    // cupsd itself: unshare and sh exec it, so the process started is the server.
    if (m_cupsd.state() == QProcess::Running)
        ::kill(pid_t(m_cupsd.processId()), SIGSTOP);
}

void CupsServer::resume()
{
    if (m_cupsd.state() == QProcess::Running)
        ::kill(pid_t(m_cupsd.processId()), SIGCONT);
}

