/*
 * Switching on installs a style over the application's current one and an application event
 * filter, and switching off undoes both in reverse. Events then drive the work: native window
 * creation and Show lead to takeWindow(), which adds a frame, while Paint leads to
 * paintAsSkin3rd(), which looks the widget's class up in the Skin3rd table. The chosen control
 * kinds are shared by the style and that painting path. The name of the base style has to be noted
 * before the skin's style is installed, since restoring depends on it.
 */
#include "TSkinData.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QWidget>

#include "TSkinCaption.h"
#include "TSkinCaptionText.h"
#include "TSkinFrame.h"
#include "TSkinStyle.h"
#include "TSkinTheme.h"

TSkinData::TSkinData(QObject *parent)
    : QObject(parent)
{
}

TSkinData::~TSkinData()
{
    if (m_active)
        restoreApplication();
}

void TSkinData::setActive(bool on)
{
    if (m_active == on)
        return;
    m_active = on;
    if (on)
        start();
    else
        stop();
}

void TSkinData::setSkinControls(SkinControls controls)
{
    // Kept even when no style is installed, because start() hands the stored set to the style it
    // creates.
    m_controls = controls;
    if (TSkinStyle *skinStyle = style())
        skinStyle->setControls(controls);
}

TSkinStyle *TSkinData::style() const
{
    // Null before the first start() and again once the application has deleted the style, so
    // callers have to check it.
    return qobject_cast<TSkinStyle *>(m_style.data());
}

void TSkinData::setSkin3rd(const QStringList &lines)
{
    m_skin3rd = lines;
    // The cached kinds were worked out from the old lines.
    m_skin3rdKinds.clear();
}

QStringList TSkinData::defaultSkin3rd()
{
    return {
        QStringLiteral("TRzBitbtn=bitbtn"),
        QStringLiteral("TRzButton=button"),
        QStringLiteral("TRzToolButton=speedbutton"),
        QStringLiteral("TRzPanel=panel"),
        QStringLiteral("TRzGroupBox=groupbox"),
        QStringLiteral("TRzPageControl=tab"),
        QStringLiteral("TRzProgressBar=progress"),
        QStringLiteral("TRzToolbar=toolbar"),
        QStringLiteral("TRzStatusBar=statusbar"),
    };
}

TSkinData::SkinControl TSkinData::kindNamed(const QString &name)
{
    static const QHash<QString, SkinControl> kinds = {
        {QStringLiteral("mainmenu"), xcMainMenu},       {QStringLiteral("popupmenu"), xcPopupMenu},
        {QStringLiteral("toolbar"), xcToolbar},         {QStringLiteral("controlbar"), xcControlbar},
        {QStringLiteral("combobox"), xcCombo},          {QStringLiteral("checkbox"), xcCheckBox},
        {QStringLiteral("radiobutton"), xcRadioButton}, {QStringLiteral("progress"), xcProgress},
        {QStringLiteral("scrollbar"), xcScrollbar},     {QStringLiteral("edit"), xcEdit},
        {QStringLiteral("button"), xcButton},           {QStringLiteral("bitbtn"), xcBitBtn},
        {QStringLiteral("speedbutton"), xcSpeedButton}, {QStringLiteral("panel"), xcPanel},
        {QStringLiteral("groupbox"), xcGroupBox},       {QStringLiteral("statusbar"), xcStatusBar},
        {QStringLiteral("tab"), xcTab},                 {QStringLiteral("menuitem"), xcMenuItem},
    };
    // Case and surrounding blanks do not matter: " BitBtn " gives xcBitBtn, and an unlisted name
    // gives 0.
    return kinds.value(name.trimmed().toLower(), SkinControl(0));
}

TSkinData::SkinControl TSkinData::skin3rdKind(const QMetaObject *meta) const
{
    // Misses are cached as 0 too, so a class without an entry costs one walk of its bases and not
    // one for each paint.
    const auto cached = m_skin3rdKinds.constFind(meta);
    if (cached != m_skin3rdKinds.constEnd())
        return *cached;
    SkinControl kind = SkinControl(0);
    // The nearest class wins, and within a class the first matching line. A line with an unknown
    // kind leaves 0, so the walk goes on to the base class.
    for (const QMetaObject *m = meta; m && !kind; m = m->superClass()) {
        const QLatin1String className(m->className());
        for (const QString &line : m_skin3rd) {
            // For "TRzBitbtn=bitbtn" eq is 9: the first 9 characters are the class and the text
            // from index 10 is the kind. Lines without "=" or with nothing before it are skipped.
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0 && QStringView(line).left(eq).trimmed().compare(className, Qt::CaseInsensitive) == 0) {
                kind = kindNamed(line.mid(eq + 1));
                break;
            }
        }
    }
    m_skin3rdKinds.insert(meta, kind);
    return kind;
}

void TSkinData::start()
{
    // stop() keeps the theme, so switching on again reuses it.
    if (!m_theme)
        m_theme = std::make_shared<const TSkinTheme>(TSkinTheme::builtIn());
    // The skin's style sits on top of the standard style, which keeps every kind not chosen.
    m_baseStyleName = QApplication::style()->name();
    // The base is a fresh instance made by name, because setStyle() below deletes the style the
    // application owned until now.
    auto *skinStyle = new TSkinStyle(m_theme, m_controls, QStyleFactory::create(m_baseStyleName));
    m_style = skinStyle;
    QApplication::setStyle(skinStyle);
    // Most windows are captioned with the program's name: have it drawn while they are being built.
    TSkinCaptionText::prepare(QGuiApplication::applicationDisplayName(),
                              TSkinCaption::captionFont(QApplication::font()), qApp->devicePixelRatio());
    // An application filter sees the events of the GUI thread's objects only.
    qApp->installEventFilter(this);
    // Windows already on screen had their Show event before the filter was there.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            takeWindow(window);
}

void TSkinData::stop()
{
    // Detaching can hide and show a window again; with the filter gone first, those events do not
    // reach takeWindow().
    qApp->removeEventFilter(this);
    // A frame belongs to its window, so an entry is null once that window has been destroyed.
    for (const QPointer<TSkinFrame> &frame : std::as_const(m_frames))
        if (frame)
            frame->detach();
    m_frames.clear();
    restoreApplication();
}

void TSkinData::restoreApplication()
{
    // The engine may outlive the application object, and then there is nothing to give back.
    if (!qApp)
        return;
    qApp->removeEventFilter(this);
    TSkinCaptionText::release();
    // Unless someone has set a style of their own since.
    if (m_style && QApplication::style() == m_style.data()) {
        if (QStyle *base = QStyleFactory::create(m_baseStyleName))
            QApplication::setStyle(base);
    }
}

bool TSkinData::wantsWindow(const QWidget *window) const
{
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    // A window that asked for no frame keeps none; off-screen windows are nobody's to see.
    if (window->windowFlags() & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
        || window->testAttribute(Qt::WA_DontShowOnScreen))
        return false;
    return true;
}

void TSkinData::takeWindow(QWidget *window)
{
    // One frame per window: creation of the native window and Show both lead here, and the frame's
    // constructor can raise Show again by changing flags. The frame is already the window's child
    // by then, so the repeat stops here.
    if (!wantsWindow(window) || window->findChild<TSkinFrame *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    // Drops entries of destroyed windows, so the list does not grow with every dialog opened.
    m_frames.removeIf([](const QPointer<TSkinFrame> &f) { return f.isNull(); });
    m_frames.append(new TSkinFrame(m_theme, window));
}

bool TSkinData::paintAsSkin3rd(QWidget *widget)
{
    const SkinControl kind = skin3rdKind(widget->metaObject());
    TSkinStyle *skinStyle = style();
    if (!kind || !(m_controls & kind) || !skinStyle)
        return false;
    auto *button = qobject_cast<QAbstractButton *>(widget);
    // Only buttons are painted here. A class mapped to "panel", for example, gets xcPanel and
    // falls through to its own painting.
    if (!button || !(kind & (xcBitBtn | xcButton | xcSpeedButton)))
        return false;
    QPainter painter(widget);
    skinStyle->drawSkinnedButton(button, &painter, kind == xcBitBtn);
    // True makes the filter consume the event, so the widget's own paintEvent() does not draw over
    // this.
    return true;
}

bool TSkinData::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::WinIdChange:
        // A hidden window gets its native window on its way to the screen (show() and showMaximized()
        // alike), before it is polished and laid out: framing it then costs one layout pass, not two.
        if (watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            // The id also changes to 0 when a native window is destroyed, which is no time to add
            // a frame.
            if (widget->isWindow() && !widget->isVisible() && widget->internalWinId())
                takeWindow(widget);
        }
        break;
    case QEvent::Show:
        // Shown but not yet on screen: the frame is in place before the window manager maps it.
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            takeWindow(static_cast<QWidget *>(watched));
        break;
    case QEvent::Paint:
        if (watched->isWidgetType() && paintAsSkin3rd(static_cast<QWidget *>(watched)))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
