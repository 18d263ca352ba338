#pragma once

#include <QFlags>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QWebEngineSettings>

#include "TPageDialogPolicy.h"

// The browser host's settings, named after the browser-hosting flags the web application was
// written against. What each one becomes in the engine is below (HostAttributes and the rest);
// TEmbeddedWB applies it. A few have no engine switch and are not carried out (NotCarriedOut).
namespace EmbeddedWB {
Q_NAMESPACE

// What the page may fetch and run. The first three allow, the rest restrict.
enum TDownloadControlOption : unsigned {
    DLCTL_DLIMAGES = 1u << 0,
    DLCTL_VIDEOS = 1u << 1,
    DLCTL_BGSOUNDS = 1u << 2,
    DLCTL_NO_SCRIPTS = 1u << 3,
    DLCTL_NO_JAVA = 1u << 4,
    DLCTL_NO_RUNACTIVEXCTLS = 1u << 5,
    DLCTL_NO_DLACTIVEXCTLS = 1u << 6,
    DLCTL_SILENT = 1u << 7,
    DLCTL_OFFLINE = 1u << 8,
};
Q_DECLARE_FLAGS(TDownloadControlOptions, TDownloadControlOption)
Q_FLAG_NS(TDownloadControlOptions)

// How the browser's own interface looks.
enum TUserInterfaceOption : unsigned {
    FLAT_SCROLLBAR = 1u << 0,
    NO3DBORDER = 1u << 1,
    NO3DOUTERBORDER = 1u << 2,
    SCROLL_NO = 1u << 3,
};
Q_DECLARE_FLAGS(TUserInterfaceOptions, TUserInterfaceOption)
Q_FLAG_NS(TUserInterfaceOptions)

} // namespace EmbeddedWB

Q_DECLARE_OPERATORS_FOR_FLAGS(EmbeddedWB::TDownloadControlOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(EmbeddedWB::TUserInterfaceOptions)

// The values a TEmbeddedWB starts with are the engine's own defaults: everything allowed and shown.
struct THostSettings
{
    EmbeddedWB::TDownloadControlOptions DownloadOptions{EmbeddedWB::DLCTL_DLIMAGES | EmbeddedWB::DLCTL_VIDEOS
                                                        | EmbeddedWB::DLCTL_BGSOUNDS};
    EmbeddedWB::TUserInterfaceOptions UserInterfaceOptions;
    bool HideBorders = false;
    bool HideScrollBars = false;
    bool DisableRightClickMenu = false;
    bool EnableDDE = false;
    bool ReplaceCaption = false;

    // HideBorders and HideScrollBars are shorthands for their interface flags.
    EmbeddedWB::TUserInterfaceOptions effectiveInterfaceOptions() const;
    bool showsBorder() const;
};

struct THostAttribute
{
    QWebEngineSettings::WebAttribute attribute;
    bool on;

    friend bool operator==(const THostAttribute &a, const THostAttribute &b)
    {
        return a.attribute == b.attribute && a.on == b.on;
    }
};

// The engine's page attributes that `settings` set, each of them every time.
QList<THostAttribute> HostAttributes(const THostSettings &settings);
// Page dialogs: the application's own when captions are replaced, none at all when silent.
TPageDialogPolicy::Mode HostDialogMode(const THostSettings &settings);
// What of `settings` is not carried out, and why, one line each.
QStringList NotCarriedOut(const THostSettings &settings);
// The host's flat scroll bars (FLAT_SCROLLBAR): the name and source of the script that puts them
// first in the page's document, in every frame, before the page's own rules. TEmbeddedWB runs it.
QString FlatScrollBarScriptName();
QString FlatScrollBarScriptSource();

// Width in pixels of the 3-D (sunken) border the host draws around the browser.
inline constexpr int HostBorderWidth = 2;
