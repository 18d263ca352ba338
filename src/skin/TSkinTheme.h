#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// One skin: the colours, metrics and images the skin engine draws with.
//
// A skin is a JSON document ("format": 1) with three objects: "colours" (name to "#RRGGBB" or
// "#RRGGBBAA"), "metrics" (name to device-independent pixels) and "images" (name to a file beside
// the document). Anything the document leaves out keeps the built-in default below.
class TSkinTheme final
{
public:
    // The program's own skin, compiled in under :/skin/.
    static TSkinTheme builtIn();
    static TSkinTheme load(const QString &resourcePath);

    QString name;

    struct Colours
    {
        QColor text{0, 0, 128};
        QColor textDisabled{140, 150, 163};
        QColor face{244, 244, 240};
        QColor frame{0, 60, 116};

        QColor captionActiveTop{47, 111, 171};
        QColor captionActiveBottom{0, 60, 116};
        QColor captionInactiveTop{180, 194, 209};
        QColor captionInactiveBottom{133, 150, 170};
        QColor captionText{Qt::white};
        QColor captionTextInactive{238, 242, 246};
        QColor captionButtonHot{255, 255, 255, 64};
        QColor captionButtonDown{0, 0, 0, 80};
        QColor closeButtonHot{208, 80, 58};
        QColor closeButtonDown{163, 53, 34};

        QColor borderActive{0, 60, 116};
        QColor borderActiveOuter{0, 36, 72};
        QColor borderActiveInner{63, 123, 181};
        QColor borderInactive{133, 150, 170};
        QColor borderInactiveOuter{102, 119, 139};
        QColor borderInactiveInner{180, 194, 209};

        QColor buttonTop{Qt::white};
        QColor buttonBottom{230, 230, 222};
        QColor buttonHotTop{Qt::white};
        QColor buttonHotBottom{223, 233, 245};
        QColor buttonDownTop{212, 221, 232};
        QColor buttonDownBottom{237, 241, 246};

        QColor menuBackground{252, 252, 250};
        QColor menuGutter{230, 235, 241};
        QColor menuHighlight{213, 226, 241};
        QColor menuSeparator{195, 204, 215};

        QColor barTop{251, 251, 248};
        QColor barBottom{226, 226, 218};
        QColor panelBorder{127, 157, 185};
        QColor tabInactive{226, 231, 237};
        QColor progressTop{76, 140, 203};
        QColor progressBottom{0, 60, 116};
    } colours;

    struct Metrics
    {
        int border = 4;
        int captionHeight = 26;
        int captionIcon = 16;
        int captionButtonWidth = 26;
        int captionButtonHeight = 19;
        int captionButtonGap = 2;
        int radius = 3;
        int menuItemHeight = 24;
        int menuGutter = 28;
    } metrics;

    struct Images
    {
        QIcon minimise;
        QIcon maximise;
        QIcon restore;
        QIcon close;
    } images;
};
