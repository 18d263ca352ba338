#pragma once

#include <QHash>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <optional>

// The real program (quornel_test_app) in a process of its own, watched and driven from outside the
// way a user's desktop sees it: its X windows, its engine processes, its exit code.
class AppProcess final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppProcess)

public:
    explicit AppProcess(QObject *parent = nullptr);
    ~AppProcess() override;

    // Starts the program on `startUrl`. With a `uid`, a copy of it as that (unprivileged) user
    // through setpriv, with a HOME and runtime folder of that user's own.
    bool start(const QUrl &startUrl, int uid = -1);
    // Starts the program on `startUrl` with the HOME another run made (its profile, as a user's
    // next start finds it); that run keeps it and removes it. With a `uid`, as in start().
    bool startInHome(const QUrl &startUrl, const QString &home, int uid = -1);

    // Starts `program` (a copy of the program elsewhere, say) in place of QUORNEL_TEST_APP.
    void setProgram(const QString &program) { m_program = program; }

    // Changes the program's environment from the next start on: set to `value`, or removed.
    void changeEnvironment(const QString &name, const std::optional<QString> &value) { m_environment[name] = value; }

    qint64 pid() const { return m_process.processId(); }
    // The private HOME the program runs with (its runtime folder is inside it).
    QString home() const { return m_home; }
    QProcess &process() { return m_process; }

    // Visible top-level X windows of the process, as `xdotool search --pid` lists them (oldest first).
    QStringList windows() const;
    // Waits up to `timeoutMs` for the main window; empty when none appeared or the program ended.
    // The bounds are generous: a machine running several test runs at once starts programs slowly.
    QString waitForMainWindow(int timeoutMs = 60000) const;
    // Waits up to `timeoutMs` for a visible window other than `mainWindow` (the exit question).
    QString waitForOtherWindow(const QString &mainWindow, int timeoutMs = 30000) const;
    // Waits up to `timeoutMs` for a visible window titled `title`; empty when none came.
    QString waitForWindowTitled(const QString &title, int timeoutMs) const;

    static QString windowTitle(const QString &windowId);
    static QImage grabWindow(const QString &windowId);
    // Whether a grab of the main window shows anything in its view: below the caption, above the
    // status bar, the page is more than one flat colour (a view not painted yet is white).
    static bool viewShowsSomething(const QImage &windowGrab);

    // The engine's child processes of the given --type (zygote, utility, ...), by their command line.
    QList<qint64> engineProcesses(const QString &type) const;
    // The processes that run pages. The engine forks them from its zygote, so they keep the zygote's
    // command line: they are the zygote's descendants that have no children of their own.
    QList<qint64> rendererProcesses() const;
    static QList<qint64> descendants(qint64 pid);

    // Ends the program (if still running) and its engine processes.
    void kill();

private:
    bool launch(const QUrl &startUrl, int uid);

    QProcess m_process;
    QString m_home;
    QString m_program;
    QHash<QString, std::optional<QString>> m_environment;
    bool m_ownsHome = false;
};
