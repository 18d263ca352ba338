#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QStyle>
#include <memory>

#include "SkinControl.h"

class QPaintEvent;
class TSkinFrame;
class TSkinStyle;
class TSkinTheme;

// The skin engine: which windows and which kinds of controls are drawn in the custom look.
//
// While active it watches the GUI thread's windows through an application event filter: each
// top-level window of the chosen scope is framed in the skin (TSkinFrame) when it is first shown,
// before it reaches the screen; Qt's own controls of the chosen kinds, popup menus included, are
// drawn by the skin's style (TSkinStyle); controls of other classes that the Skin3rd table maps to
// a chosen button kind are painted by the engine itself. Switching it off gives the windows back
// their own frames and the application its style.
class TSkinData final : public QObject, public SkinControlKinds
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSkinData)

public:
    // The windows a skin can take. This program's is sfMainform, every top-level window of the
    // GUI thread, and it is the one the engine does; the others are not used.
    enum SkinFormType { sfOnlyThisForm, sfMainform, sfDialog };
    Q_ENUM(SkinFormType)

    explicit TSkinData(QObject *parent = nullptr);
    // Gives the application back what the engine changed in it: its style, its event filter and
    // the caption worker. The frames stay with their windows, which own them.
    ~TSkinData() override;

    bool active() const { return m_active; }
    // Switching on when already on changes nothing.
    void setActive(bool on);

    void setSkinControls(SkinControls controls);

    // Lines "ClassName=kind" telling which kind a control class is drawn as.
    void setSkin3rd(const QStringList &lines);

    static QStringList defaultSkin3rd();
    // The kind a Skin3rd line's right-hand side names ("bitbtn", "button", ...), or 0.
    static SkinControl kindNamed(const QString &name);
    // The kind the Skin3rd table gives a class (or its nearest listed base class), or 0.
    SkinControl skin3rdKind(const QMetaObject *meta) const;

    // The skin drawn with, loaded when the engine first becomes active.
    std::shared_ptr<const TSkinTheme> theme() const { return m_theme; }
    TSkinStyle *style() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    void stop();
    void restoreApplication();
    bool wantsWindow(const QWidget *window) const;
    void takeWindow(QWidget *window);
    bool paintAsSkin3rd(QWidget *widget);

    bool m_active = false;
    SkinControls m_controls;
    QStringList m_skin3rd = defaultSkin3rd();

    std::shared_ptr<const TSkinTheme> m_theme;
    QPointer<QStyle> m_style; // owned by the application once installed
    QString m_baseStyleName;
    QList<QPointer<TSkinFrame>> m_frames;
    mutable QHash<const QMetaObject *, SkinControl> m_skin3rdKinds;
};
