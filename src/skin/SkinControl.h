#pragma once

#include <QFlags>

// The kinds of controls the skin can draw in its own look. A scope of its own, so that the engine
// (TSkinData) and the style (TSkinStyle) both name the kinds without including each other.
struct SkinControlKinds
{
    enum SkinControl {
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
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SkinControlKinds::SkinControls)
