#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

#include "AppInfo.h"
#include "AppProcess.h"
#include "LoopbackServer.h"
#include "TestMain.h"

// Run by a normal user, the program keeps the engine's sandbox: its renderer runs under a seccomp
// filter and in a user namespace of its own. (Only as root does the program switch the sandbox off.)
class TestSandboxUser final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rendererIsSandboxed();
};

namespace {

constexpr int NobodyUid = 65534;

QByteArray statusField(qint64 pid, const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(name + ":")))
            return line.mid(name.size() + 1).trimmed();
    return {};
}

QString userNamespace(qint64 pid)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/ns/user").arg(pid));
}

// Why this machine cannot create the user namespaces the sandbox needs, or empty when it can.
QString userNamespacesUnavailable()
{
    auto read = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    };
    if (read(QStringLiteral("/proc/sys/user/max_user_namespaces")) == "0")
        return QStringLiteral("user.max_user_namespaces is 0");
    if (read(QStringLiteral("/proc/sys/kernel/unprivileged_userns_clone")) == "0")
        return QStringLiteral("kernel.unprivileged_userns_clone is 0");
    if (read(QStringLiteral("/proc/sys/kernel/apparmor_restrict_unprivileged_userns")) == "1")
        return QStringLiteral("AppArmor restricts unprivileged user namespaces");
    return {};
}

} // namespace

void TestSandboxUser::rendererIsSandboxed()
{
    const QString why = userNamespacesUnavailable();
    if (!why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the engine's sandbox cannot start here: ") + why));
    // As root, drop to the unprivileged "nobody"; a normal user runs the program as themself.
    const int uid = geteuid() == 0 ? NobodyUid : -1;
    if (uid >= 0 && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv (util-linux) is needed to run the program as a normal user");

    LoopbackServer server;
    QVERIFY(server.listen());
    server.route("/DemoQuornel", QByteArray("<!doctype html><title>sandbox</title><p>sandboxed page"));

    AppProcess program;
    QVERIFY(program.start(server.url(QStringLiteral("/DemoQuornel")), uid));
    const QString window = program.waitForMainWindow();
    QVERIFY2(!window.isEmpty(), "the main window did not appear");
    QCOMPARE(AppProcess::windowTitle(window), AppTitle);
    QTRY_VERIFY_WITH_TIMEOUT(!server.requestsFor("/DemoQuornel").isEmpty(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!program.rendererProcesses().isEmpty(), 30000);

    const qint64 main = program.pid();
    QCOMPARE(statusField(main, "Uid").split('\t').value(1).toInt(), uid >= 0 ? uid : int(geteuid()));
    for (qint64 renderer : program.rendererProcesses()) {
        QCOMPARE(statusField(renderer, "Seccomp"), QByteArray("2")); // filter mode
        QVERIFY2(userNamespace(renderer) != userNamespace(main),
                 qPrintable(userNamespace(renderer) + QStringLiteral(" is the program's own user namespace")));
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(renderer));
        QVERIFY(cmdline.open(QIODevice::ReadOnly));
        QVERIFY(!cmdline.readAll().split('\0').contains("--no-sandbox"));
    }
}

QUORNEL_TEST_MAIN(TestSandboxUser)
#include "tst_sandbox_user.moc"
