#pragma once

#include <QFlags>
#include <QObject>

class TEmbeddedWB;

// The browser host's settings, named after the browser-hosting flags the web application was
// written against, and how each one is carried out by the embedded engine.
namespace EmbeddedWB {
Q_NAMESPACE

// What the page may fetch and run. The first three allow, the rest restrict. DLCTL_NO_JAVA and
// DLCTL_NO_DLACTIVEXCTLS stand for what always holds (the engine runs no applets and installs no
// controls); DLCTL_VIDEOS off and DLCTL_OFFLINE have no engine switch and are not carried out
// (ApplyHostSettings says so in the browser layer's log).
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
    // Stands for what always holds: this platform has no DDE, so the host answers no DDE
    // conversation. Switched on it cannot be carried out (the browser layer's log says so).
    bool EnableDDE = false;
    bool ReplaceCaption = false;

    // HideBorders and HideScrollBars are shorthands for their interface flags.
    EmbeddedWB::TUserInterfaceOptions effectiveInterfaceOptions() const;
    bool showsBorder() const;
};

// Makes the browser behave as `settings` say. Safe to call again after any change.
void ApplyHostSettings(const THostSettings &settings, TEmbeddedWB &browser);

// Width in pixels of the 3-D (sunken) border the host draws around the browser.
inline constexpr int HostBorderWidth = 2;
