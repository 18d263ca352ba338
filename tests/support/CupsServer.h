#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A print server of the test's own: cupsd with one cups-pdf queue, its configuration, socket,
// spool, logs and output folder in a temporary folder, so a system cupsd and its printers are
// neither used nor disturbed. cups-pdf reads its output folder from a fixed file; cupsd runs in a
// mount namespace of its own where that file is the test's.
class CupsServer final
{
public:
    CupsServer();
    ~CupsServer();
    CupsServer(const CupsServer &) = delete;
    CupsServer &operator=(const CupsServer &) = delete;

    // The socket clients reach this server by (CUPS_SERVER), whether or not it runs.
    QString socketPath() const;

    // Starts cupsd with the queue `queue`; false, with why() saying why, where it cannot run here.
    bool start(const QString &queue);
    QString why() const { return m_why; }

    // Adds one more cups-pdf queue, with `options` for lpadmin (-o NAME=VALUE each).
    bool addQueue(const QString &queue, const QStringList &options = {});

    // Stops and resumes the server process (SIGSTOP, SIGCONT): a print server that does not answer.
    void pause();
    void resume();

    // Where the queue's PDFs land, and where the jobs stay as they were sent.
    QString outputDir() const;
    QString spoolDir() const;

private:
    bool fail(const QString &why);
    QString errorLog() const;

    QTemporaryDir m_root;
    QProcess m_cupsd;
    QString m_why;
};
