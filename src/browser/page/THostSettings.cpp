/*
 * Translates the host's settings into what the engine understands: page attributes, a dialog mode,
 * a border decision and a script for flat scroll bars. The functions only compute from the
 * settings passed in and keep no state, so they can be called again after any change. The
 * interface flags are read through effectiveInterfaceOptions(), which merges in the two shorthand
 * switches.
 */
#include "THostSettings.h"

using namespace EmbeddedWB;

namespace {

// Put first in the document, so that the page's own scroll bar rules, coming later, win.
const char FlatScrollBarSource[] = R"JS(
(function () {
  var css = '::-webkit-scrollbar{width:17px;height:17px;background:#f0f0f0}'
    + '::-webkit-scrollbar-track{background:#f0f0f0}'
    + '::-webkit-scrollbar-thumb{background:#c8c8c8;border:1px solid #f0f0f0}'
    + '::-webkit-scrollbar-thumb:hover{background:#a8a8a8}'
    + '::-webkit-scrollbar-thumb:active{background:#787878}'
    + '::-webkit-scrollbar-corner{background:#f0f0f0}';
  var style = document.createElement('style');
  style.setAttribute('data-host', 'flat-scrollbars');
  style.textContent = css;
  function insert() {
    var root = document.documentElement;
    if (!root)
      return false;
    root.insertBefore(style, root.firstChild);
    return true;
  }
  if (!insert()) {
    var watch = new MutationObserver(function () { if (insert()) watch.disconnect(); });
    watch.observe(document, { childList: true });
  }
})();
)JS";

} // namespace

TUserInterfaceOptions THostSettings::effectiveInterfaceOptions() const
{
    TUserInterfaceOptions options = UserInterfaceOptions;
    // A shorthand can only add its flag: with NO3DBORDER set and HideBorders false, the border
    // stays hidden.
    options.setFlag(NO3DBORDER, UserInterfaceOptions.testFlag(NO3DBORDER) || HideBorders);
    options.setFlag(SCROLL_NO, UserInterfaceOptions.testFlag(SCROLL_NO) || HideScrollBars);
    return options;
}

bool THostSettings::showsBorder() const
{
    const TUserInterfaceOptions options = effectiveInterfaceOptions();
    // Either flag alone is enough to take the border away.
    return !options.testFlag(NO3DBORDER) && !options.testFlag(NO3DOUTERBORDER);
}

QList<THostAttribute> HostAttributes(const THostSettings &settings)
{
    const TDownloadControlOptions download = settings.DownloadOptions;
    const TUserInterfaceOptions ui = settings.effectiveInterfaceOptions();
    // Attributes are listed with their off values too, so that applying the list undoes an earlier
    // setting. The NO_ flags are inverted: the default options give images, scripts, plugins and
    // scroll bars on, and PlaybackRequiresUserGesture off.
    return {
        {QWebEngineSettings::AutoLoadImages, download.testFlag(DLCTL_DLIMAGES)},
        {QWebEngineSettings::JavascriptEnabled, !download.testFlag(DLCTL_NO_SCRIPTS)},
        // Background sounds start by themselves; so may videos with sound.
        {QWebEngineSettings::PlaybackRequiresUserGesture, !download.testFlag(DLCTL_BGSOUNDS)},
        {QWebEngineSettings::PluginsEnabled, !download.testFlag(DLCTL_NO_RUNACTIVEXCTLS)},
        {QWebEngineSettings::ShowScrollBars, !ui.testFlag(SCROLL_NO)},
    };
}

TPageDialogPolicy::Mode HostDialogMode(const THostSettings &settings)
{
    // Checked first, so silence wins even when ReplaceCaption is set.
    if (settings.DownloadOptions.testFlag(DLCTL_SILENT))
        return TPageDialogPolicy::Silent;
    return settings.ReplaceCaption ? TPageDialogPolicy::ApplicationDialogs : TPageDialogPolicy::EngineDialogs;
}

// DLCTL_NO_JAVA and DLCTL_NO_DLACTIVEXCTLS always hold (the engine runs no applets and installs no
// controls), and so does EnableDDE off (this platform has no DDE): none of them is listed here.
QStringList NotCarriedOut(const THostSettings &settings)
{
    // DLCTL_VIDEOS is an allowing flag and is reported when missing, the other two when set; the
    // default settings therefore give an empty list.
    QStringList lines;
    if (!settings.DownloadOptions.testFlag(DLCTL_VIDEOS))
        lines << QStringLiteral("DLCTL_VIDEOS off not carried out: the engine has no switch for fetching video");
    if (settings.DownloadOptions.testFlag(DLCTL_OFFLINE))
        lines << QStringLiteral("DLCTL_OFFLINE not carried out: the engine has no cache-only mode");
    if (settings.EnableDDE)
        lines << QStringLiteral("EnableDDE not carried out: this platform has no DDE");
    return lines;
}

QString FlatScrollBarScriptName()
{
    return QStringLiteral("host-flat-scrollbars");
}

QString FlatScrollBarScriptSource()
{
    // Latin-1 is enough while the script stays plain ASCII; other characters in it would come out
    // garbled. If the document has no root element yet when the script runs, it watches for one
    // and stops watching once the style is in.
    return QString::fromLatin1(FlatScrollBarSource);
}
