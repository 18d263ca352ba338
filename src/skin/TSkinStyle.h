#pragma once

#include <QHash>
#include <QProxyStyle>
#include <memory>

#include "SkinControl.h"

class QAbstractButton;
class TSkinTheme;

// Draws the chosen kinds of Qt's own controls in the skin and leaves every other kind (scroll bars,
// status bars, edits, ...) to the standard style underneath.
class TSkinStyle final : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSkinStyle)

public:
    // Takes ownership of `base`.
    TSkinStyle(std::shared_ptr<const TSkinTheme> theme, SkinControlKinds::SkinControls controls, QStyle *base);

    void setControls(SkinControlKinds::SkinControls controls) { m_controls = controls; }

    // The kind a widget is drawn as: the window menu's own, else its nearest Qt class's; or 0.
    SkinControlKinds::SkinControl kindOf(const QWidget *widget) const;
    bool skins(const QWidget *widget) const;

    // Paints a button of another class (one that paints itself) as a skinned button.
    void drawSkinnedButton(const QAbstractButton *button, QPainter *painter, bool withGlyph) const;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;

private:
    enum class Look { Normal, Hot, Down };
    void drawButtonPanel(QPainter *painter, const QRect &rect, Look look, bool enabled, bool emphasised) const;
    void drawMenuItem(const class QStyleOptionMenuItem *item, QPainter *painter) const;
    void drawBar(QPainter *painter, const QRect &rect, bool lineBelow) const;

    // Each family of elements the skin draws; false leaves the element to the standard style.
    bool drawButtonPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const;
    bool drawMenuPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter) const;
    bool drawTabPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter) const;
    bool drawMenuControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                         const QWidget *widget) const;
    // The labels of buttons and tabs.
    bool drawLabelControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                          const QWidget *widget) const;
    bool drawTabControl(ControlElement element, const QStyleOption *option, QPainter *painter) const;
    bool drawProgressControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const;
    // Frames, panels and dock widget titles.
    bool drawPanelControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                          const QWidget *widget) const;

    std::shared_ptr<const TSkinTheme> m_theme;
    SkinControlKinds::SkinControls m_controls;
    mutable QHash<const QMetaObject *, SkinControlKinds::SkinControl> m_kinds;
};
