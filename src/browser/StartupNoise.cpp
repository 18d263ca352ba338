/*
 * Drops the start-up lines the caller expects and hands the rest to the message handler that was
 * installed before.
 */
#include "StartupNoise.h"

#include <QLoggingCategory>
#include <QtGlobal>

namespace {

QStringList s_expected;
QtMessageHandler s_next = nullptr;

void dropExpected(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtCriticalMsg && type != QtFatalMsg && s_expected.contains(message.trimmed()))
        return;
    s_next(type, context, message);
}

} // namespace

void QuietStartupNoise(const QStringList &expectedLines)
{
    // Rules from QT_LOGGING_RULES or a logging configuration file are applied after these.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // Installing twice would return dropExpected as the previous handler, and it would then call
    // itself without end.
    if (expectedLines.isEmpty() || s_next)
        return;
    s_expected = expectedLines;
    s_next = qInstallMessageHandler(dropExpected);
}
