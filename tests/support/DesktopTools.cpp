#include "DesktopTools.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <algorithm>

#include "TSkinTheme.h"

namespace DesktopTools {

namespace {

QProcessEnvironment toolEnvironment()
{
    // The X tools print names as UTF-8 only in a UTF-8 locale (in the C locale, as octal escapes).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL outranks LANG and the other LC_ variables, so the session's own settings do not
    // matter.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

QString xdotool(const QStringList &args)
{
    return run(QStringLiteral("xdotool"), args);
}

QStringList at(const QPoint &p)
{
    return {QString::number(p.x()), QString::number(p.y())};
}

QString seconds(int ms)
{
    // xdotool's sleep takes seconds, and the division by 1000.0 keeps the fraction: 80 ms becomes
    // "0.08".
    return QString::number(ms / 1000.0);
}

// Builds one chain of xdotool commands. For points A and B it moves to A, rests, presses, rests,
// moves to B, rests and lets go. The path needs at least one point, as constFirst() reads it
// unchecked; a single point gives a press and release in place.
QStringList dragArgs(const QList<QPoint> &path, int pauseMs)
{
    const QStringList rest{QStringLiteral("sleep"), seconds(pauseMs)};
    QStringList args = QStringList{QStringLiteral("mousemove")} + at(path.constFirst()) + rest;
    args << QStringLiteral("mousedown") << QStringLiteral("1") << rest;
    for (qsizetype i = 1; i < path.size(); ++i)
        args << QStringLiteral("mousemove") << at(path.at(i)) << rest;
    args << QStringLiteral("mouseup") << QStringLiteral("1");
    return args;
}

} // namespace

QString run(const QString &program, const QStringList &args, int *exitCode)
{
    QProcess process;
    process.setProcessEnvironment(toolEnvironment());
    process.start(program, args);
    // A program that cannot be started also comes through here, with nothing to kill and no output
    // to return.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
    }
    // The number means something only when the program ended by itself, not after the kill above.
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString windowId(const QWidget *window)
{
    // A child widget leads to its top-level window, and winId() creates the native window if there
    // is none yet.
    return QString::number(window->window()->winId());
}

// Grows the client area by the frame's extents. With extents 1, 1, 20, 1 and a 300 x 200 client at
// (101, 120), the result is 302 x 221 at (100, 100). Without the property the extents stay 0 and
// the client area itself is returned.
QRect outerGeometry(const QWidget *window)
{
    // The frame openbox adds: its extents, published on the client window.
    const QString extents = run(QStringLiteral("xprop"),
                                {QStringLiteral("-id"), windowId(window), QStringLiteral("_NET_FRAME_EXTENTS")});
    int left = 0, right = 0, top = 0, bottom = 0;
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)")).match(extents);
    if (m.hasMatch()) {
        // The property lists left, right, top, bottom, which is not the order adjusted() takes.
        left = m.captured(1).toInt();
        right = m.captured(2).toInt();
        top = m.captured(3).toInt();
        bottom = m.captured(4).toInt();
    }
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId(window)});
    auto field = [&info](const char *name) {
        // The optional minus is for windows partly off the screen. A field that is not found reads
        // as 0.
        const QRegularExpression re(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name)));
        return re.match(info).captured(1).toInt();
    };
    const QRect client(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                       field("Height"));
    return client.adjusted(-left, -top, right, bottom);
}

void key(const QString &keys)
{
    // Modifiers already held are let go while the keys are sent, so that they do not combine with
    // them.
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

void type(const QString &text, int delayMs)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), text});
}

bool hasInputFocus(const QWidget *window)
{
    // Both sides are decimal ids in text form; an empty answer from xdotool matches no window.
    return focusedWindow() == windowId(window);
}

QString focusedWindow()
{
    return xdotool({QStringLiteral("getwindowfocus")});
}

QString activeWindow()
{
    return xdotool({QStringLiteral("getactivewindow")});
}

void click(const QPoint &globalPos, int button, const QString &heldKeys)
{
    // Everything goes into one run, and the keyup at its end keeps the held key from affecting
    // later input.
    QStringList args = QStringList{QStringLiteral("mousemove")} + at(globalPos);
    if (!heldKeys.isEmpty())
        args << QStringLiteral("keydown") << heldKeys;
    args << QStringLiteral("click") << QString::number(button);
    if (!heldKeys.isEmpty())
        args << QStringLiteral("keyup") << heldKeys;
    xdotool(args);
}

void clickInWindow(const QString &windowId, const QPoint &pos, int button)
{
    xdotool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--window"), windowId} + at(pos)
            + QStringList{QStringLiteral("click"), QString::number(button)});
}

void doubleClick(const QPoint &globalPos)
{
    xdotool(QStringList{QStringLiteral("mousemove")} + at(globalPos)
            + QStringList{QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                          QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
}

namespace {

std::unique_ptr<QProcess> startXdotool(const QStringList &args)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(toolEnvironment());
    process->start(QStringLiteral("xdotool"), args);
    process->waitForStarted(10000);
    return process;
}

} // namespace

std::unique_ptr<QProcess> startKeys(const QString &keys, int gapMs)
{
    // Each key held a moment, as under a hand: the page's engine takes no key that is let go at once.
    QStringList args;
    for (const QString &key : keys.split(u' ', Qt::SkipEmptyParts))
        args << QStringLiteral("keydown") << key << QStringLiteral("sleep") << QStringLiteral("0.03")
             << QStringLiteral("keyup") << key << QStringLiteral("sleep") << seconds(gapMs);
    return startXdotool(args);
}

std::unique_ptr<QProcess> startKeyHeld(const QString &key, int heldMs)
{
    return startXdotool({QStringLiteral("keydown"), key, QStringLiteral("sleep"), seconds(heldMs), QStringLiteral("keyup"), key});
}

std::unique_ptr<QProcess> startDoubleClick(const QPoint &globalPos, int gapMs)
{
    return startXdotool(QStringList{QStringLiteral("mousemove")} + at(globalPos)
                        + QStringList{QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                      QStringLiteral("--delay"), QString::number(gapMs), QStringLiteral("1")});
}

void moveMouse(const QPoint &globalPos)
{
    xdotool(QStringList{QStringLiteral("mousemove")} + at(globalPos));
}

void moveMouseByAndClick(const QPoint &offset, int pauseMs, int button)
{
    // "--": a negative offset is not an option.
    xdotool(QStringList{QStringLiteral("mousemove_relative"), QStringLiteral("--")} + at(offset)
            + QStringList{QStringLiteral("sleep"), seconds(pauseMs), QStringLiteral("click"),
                          QString::number(button)});
}

void drag(const QList<QPoint> &path, int pauseMs)
{
    xdotool(dragArgs(path, pauseMs));
}

bool dragWhileRunning(const QList<QPoint> &path, int pauseMs)
{
    QProcess process;
    process.setProcessEnvironment(toolEnvironment());
    // Waiting on the spy runs an event loop, which lets this process's windows follow the pointer.
    // True means that xdotool ended, whatever its exit code.
    QSignalSpy done(&process, &QProcess::finished);
    process.start(QStringLiteral("xdotool"), dragArgs(path, pauseMs));
    if (done.wait(10000))
        return true;
    process.kill();
    process.waitForFinished(1000);
    return false;
}

// The texts come as they were set, including any ampersand that marks a mnemonic.
QStringList menuEntries(const QMenu *menu)
{
    QStringList entries;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            entries << action->text();
    return entries;
}

QStringList shownTopLevels()
{
    // --name '' matches the windows that have no name too (openbox's menus, say).
    return xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--maxdepth"), QStringLiteral("1"), QStringLiteral("--name"), QString()})
        .split(u'\n', Qt::SkipEmptyParts);
}

bool openWindowMenu()
{
    const QStringList before = shownTopLevels();
    key(QStringLiteral("alt+space"));
    return QTest::qWaitFor(
        [&before] {
            const QStringList now = shownTopLevels();
            return std::any_of(now.cbegin(), now.cend(), [&before](const QString &w) { return !before.contains(w); });
        },
        10000);
}

void wmClose(const QWidget *window)
{
    // -i makes wmctrl take the argument as a window id rather than a title. -c only asks for the
    // close, so the program can still put a question or refuse.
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

void activateWindow(const QString &windowId)
{
    // --sync has no limit of its own; if the window never becomes active, run() ends the wait
    // after ten seconds.
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), windowId});
}

void minimiseWindow(const QString &windowId)
{
    xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), windowId});
}

void resizeWindow(const QString &windowId, const QSize &size)
{
    // There is no --sync here, so the new size may not yet be in effect when this returns.
    xdotool({QStringLiteral("windowsize"), windowId, QString::number(size.width()), QString::number(size.height())});
}

QStringList processWindows(qint64 pid, const QString &namePattern)
{
    // --all: xdotool otherwise lists the windows that match either the process or the name (a
    // window manager's own visible windows under xfwm4 and marco).
    return xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(pid), QStringLiteral("--name"), namePattern})
        .split(u'\n', Qt::SkipEmptyParts);
}

QString wmState(const QString &windowId)
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId, QStringLiteral("_NET_WM_STATE")});
}

bool wmMaximised(const QString &windowId)
{
    // The vertical state alone decides; the horizontal one is not looked at.
    return wmState(windowId).contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_VERT"));
}

} // namespace DesktopTools

namespace DesktopTools {

QList<XWindow> findWindows(const QString &name)
{
    QList<XWindow> found;
    // Without the anchors any name that merely contains `name` would match, and escape() keeps its
    // dots and brackets literal.
    const QString ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                 u'^' + QRegularExpression::escape(name) + u'$'});
    for (const QString &id : ids.split(u'\n', Qt::SkipEmptyParts)) {
        // A window that closes between the search and this query is still listed, with a size of 0
        // x 0.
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

WindowLook lookOf(const QWidget *window)
{
    // Let Qt hand its pending window changes to the X server first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QString id = windowId(window);
    WindowLook look;
    const QString name = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_NAME")});
    look.title = QRegularExpression(QStringLiteral("= \"(.*)\"$")).match(name).captured(1);

    const QString icon = run(
        QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("-f"), QStringLiteral("_NET_WM_ICON"),
                                  QStringLiteral("32c"), QStringLiteral(" $0+"), QStringLiteral("_NET_WM_ICON")});
    const QStringList values = icon.section(QLatin1Char(' '), 1).split(QStringLiteral(", "), Qt::SkipEmptyParts);
    for (qsizetype at = 0; at + 2 <= values.size();) {
        const int w = values.at(at).toInt();
        const int h = values.at(at + 1).toInt();
        at += 2;
        if (w <= 0 || h <= 0 || at + w * h > values.size())
            break;
        if (w == 16 && h == 16) {
            QImage image(16, 16, QImage::Format_ARGB32);
            for (int i = 0; i < 256; ++i)
                image.setPixel(i % 16, i / 16, values.at(at + i).toUInt());
            look.icon16 = image;
        }
        at += w * h;
    }

    const QString transient
        = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_TRANSIENT_FOR")});
    const QString hex = QRegularExpression(QStringLiteral("# (0x[0-9a-f]+)")).match(transient).captured(1);
    if (!hex.isEmpty())
        look.transientFor = QString::number(hex.mid(2).toULongLong(nullptr, 16));
    return look;
}

QSize exitQuestionOuterSize()
{
    const TSkinTheme::Metrics m = TSkinTheme::builtIn().metrics;
    // The border counts on both sides and the caption once: a border of 4 and a caption of 20
    // would give 350 x 201.
    return {342 + 2 * m.border, 173 + 2 * m.border + m.captionHeight};
}

QString exitQuestionWindow(const QString &name)
{
    // Other windows may share the name, so the size picks out the question. The X window's own
    // size is compared with the outer size because the skin's frame is drawn inside that window.
    for (const XWindow &w : findWindows(name))
        if (w.size == exitQuestionOuterSize())
            return w.id;
    return {};
}

} // namespace DesktopTools
