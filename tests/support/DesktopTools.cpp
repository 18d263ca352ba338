#include "DesktopTools.h"

#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QWindow>

#include "TSkinTheme.h"

namespace DesktopTools {

QString run(const QString &program, const QStringList &args, int *exitCode)
{
    QProcess process;
    // The X tools print names as UTF-8 only in a UTF-8 locale (in the C locale, as octal escapes).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
    }
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString windowId(const QWidget *window)
{
    return QString::number(window->window()->winId());
}

QRect outerGeometry(const QWidget *window)
{
    // The frame openbox adds: its extents, published on the client window.
    const QString extents = run(QStringLiteral("xprop"),
                                {QStringLiteral("-id"), windowId(window), QStringLiteral("_NET_FRAME_EXTENTS")});
    int left = 0, right = 0, top = 0, bottom = 0;
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)")).match(extents);
    if (m.hasMatch()) {
        left = m.captured(1).toInt();
        right = m.captured(2).toInt();
        top = m.captured(3).toInt();
        bottom = m.captured(4).toInt();
    }
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId(window)});
    auto field = [&info](const char *name) {
        const QRegularExpression re(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name)));
        return re.match(info).captured(1).toInt();
    };
    const QRect client(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                       field("Height"));
    return client.adjusted(-left, -top, right, bottom);
}

void key(const QString &keys)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

bool hasInputFocus(const QWidget *window)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}) == windowId(window);
}

void click(const QPoint &globalPos, int button)
{
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(globalPos.x()), QString::number(globalPos.y()),
         QStringLiteral("click"), QString::number(button)});
}

QStringList menuEntries(const QMenu *menu)
{
    QStringList entries;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            entries << action->text();
    return entries;
}

void wmClose(const QWidget *window)
{
    run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), windowId(window)});
}

void wmRestore(const QWidget *window)
{
    run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"), windowId(window),
                                   QStringLiteral("-b"), QStringLiteral("remove,maximized_vert,maximized_horz")});
}

void wmActivate(const QWidget *window)
{
    run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-a"), windowId(window)});
}

QString wmState(const QString &windowId)
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId, QStringLiteral("_NET_WM_STATE")});
}

bool wmMaximised(const QString &windowId)
{
    return wmState(windowId).contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_VERT"));
}

} // namespace DesktopTools

namespace DesktopTools {

QList<XWindow> findWindows(const QString &name)
{
    QList<XWindow> found;
    const QString ids = run(QStringLiteral("xdotool"),
                            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                             u'^' + QRegularExpression::escape(name) + u'$'});
    for (const QString &id : ids.split(u'\n', Qt::SkipEmptyParts)) {
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        auto field = [&info](const char *fieldName) {
            return QRegularExpression(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(fieldName)))
                .match(info)
                .captured(1)
                .toInt();
        };
        found.append({id, QSize(field("Width"), field("Height"))});
    }
    return found;
}

} // namespace DesktopTools

namespace DesktopTools {

QSize exitQuestionOuterSize()
{
    const TSkinTheme::Metrics m = TSkinTheme::builtIn().metrics;
    return {342 + 2 * m.border, 173 + 2 * m.border + m.captionHeight};
}

QString exitQuestionWindow(const QString &name)
{
    for (const XWindow &w : findWindows(name))
        if (w.size == exitQuestionOuterSize())
            return w.id;
    return {};
}

} // namespace DesktopTools
