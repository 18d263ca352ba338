/*
 * Keeps the skin's settings as plain values: the switch, the form type, the control kinds, the
 * options and the class table. The setters store what they are given without checking it or
 * notifying anyone, so code that draws has to read the values through the getters.
 */
#pragma once

#include <QObject>
#include <QStringList>

// The application skin: which windows and which kinds of controls are drawn in the custom look.
class TSkinData final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSkinData)

public:
    enum SkinFormType { sfOnlyThisForm, sfMainform, sfDialog };
    Q_ENUM(SkinFormType)

    enum SkinControl {
        // Each kind has its own bit so that sets combine with |: xcButton | xcBitBtn is 1024 +
        // 2048 = 3072.
        xcMainMenu = 1 << 0,
        xcPopupMenu = 1 << 1,
        xcToolbar = 1 << 2,
        xcControlbar = 1 << 3,
        xcCombo = 1 << 4,
        xcCheckBox = 1 << 5,
        xcRadioButton = 1 << 6,
        xcProgress = 1 << 7,
        xcScrollbar = 1 << 8,
        xcEdit = 1 << 9,
        xcButton = 1 << 10,
        xcBitBtn = 1 << 11,
        xcSpeedButton = 1 << 12,
        xcPanel = 1 << 13,
        xcGroupBox = 1 << 14,
        xcStatusBar = 1 << 15,
        xcTab = 1 << 16,
        xcSystemMenu = 1 << 17,
        xcMenuItem = 1 << 18,
        xcFastReport = 1 << 19,
    };
    Q_DECLARE_FLAGS(SkinControls, SkinControl)
    Q_FLAG(SkinControls)

    enum SkinOption { xoMDIScrollbar = 1 << 0, xoMenuMerge = 1 << 1, xoNCPaint = 1 << 2 };
    Q_DECLARE_FLAGS(SkinOptions, SkinOption)
    Q_FLAG(SkinOptions)

    explicit TSkinData(QObject *parent = nullptr);

    bool active() const { return m_active; }
    void setActive(bool on);

    SkinFormType skinFormtype() const { return m_formType; }
    void setSkinFormtype(SkinFormType type) { m_formType = type; }

    SkinControls skinControls() const { return m_controls; }
    void setSkinControls(SkinControls controls) { m_controls = controls; }

    SkinOptions options() const { return m_options; }
    void setOptions(SkinOptions options) { m_options = options; }

    // Lines "ClassName=kind" telling which kind a control class is drawn as.
    QStringList skin3rd() const { return m_skin3rd; }
    // Replaces the whole table, defaults included; to add a line, start from skin3rd() and append
    // to it.
    void setSkin3rd(const QStringList &lines) { m_skin3rd = lines; }

    static QStringList defaultSkin3rd();

private:
    bool m_active = false;
    SkinFormType m_formType = sfMainform;
    // Starts empty, so no control kind is selected until setSkinControls() is called.
    SkinControls m_controls;
    SkinOptions m_options;
    QStringList m_skin3rd = defaultSkin3rd();
};

// Lets | on two enumerators yield the flag type instead of an int, which setSkinControls() would
// not accept.
Q_DECLARE_OPERATORS_FOR_FLAGS(TSkinData::SkinControls)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSkinData::SkinOptions)
