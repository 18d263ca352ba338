#include "StartupLogFilter.h"

#include <QLoggingCategory>
#include <QtGlobal>

#include "BrowserLog.h"

namespace {

QStringList s_expected;
QtMessageHandler s_next = nullptr;

void dropExpected(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtCriticalMsg && type != QtFatalMsg && s_expected.contains(message.trimmed()))
        return;
    s_next(type, context, message);
}

// The engine writes its log straight to the terminal, past Qt's message handling; what it says
// there is for whoever debugs the engine (no session bus to keep the screen awake for a page that
// plays sound, twice each time), so it is let through only when its category is switched on.
void keepTheEngineLogOff()
{
    if (lcEngine().isDebugEnabled())
        return;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--log-level") || flags.contains("--enable-logging"))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    // Fatal errors only: the engine's reports of a crash still reach the terminal.
    flags += "--log-level=3";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

} // namespace

void FilterStartupLog(const QStringList &expectedLines)
{
    // Rules from QT_LOGGING_RULES or a logging configuration file are applied after these.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    keepTheEngineLogOff();
    if (expectedLines.isEmpty() || s_next)
        return;
    s_expected = expectedLines;
    s_next = qInstallMessageHandler(dropExpected);
}
