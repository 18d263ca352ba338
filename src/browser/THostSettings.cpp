/*
 * Carries a settings value over to a live browser. ApplyHostSettings turns the download and
 * interface flags into engine attributes on the browser's page, then sets the scroll bar script,
 * the margins, the context menu, the dialog mode and the caption hook. The two shorthand booleans
 * are folded into the interface flags first, and whatever concerns borders or scroll bars is read
 * from that result. No earlier settings are kept here for comparison.
 */
#include "THostSettings.h"

#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "BrowserLog.h"
#include "TDialogCaptionHook.h"
#include "TEmbeddedWB.h"
#include "TScriptDialogs.h"
#include "TWebPage.h"

using namespace EmbeddedWB;

namespace {

// The script is looked up by this name, both to see whether it is installed and to remove it, so
// another script of the page under the same name would be taken for it.
const QString FlatScrollBarScriptName = QStringLiteral("host-flat-scrollbars");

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

// Changes what later documents get: a document already loaded keeps the scroll bars it has until
// it is loaded again.
void setFlatScrollBars(QWebEnginePage &page, bool on)
{
    QWebEngineScriptCollection &scripts = page.scripts();
    const QList<QWebEngineScript> existing = scripts.find(FlatScrollBarScriptName);
    // Wanted and installed, or unwanted and absent: nothing to do. With `on` true and one script
    // found this reads true == true, so a repeated call adds no second copy.
    if (on == !existing.isEmpty())
        return;
    for (const QWebEngineScript &script : existing)
        scripts.remove(script);
    if (!on)
        return;
    QWebEngineScript script;
    script.setName(FlatScrollBarScriptName);
    script.setSourceCode(QString::fromLatin1(FlatScrollBarSource));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // A world apart from the page's own scripts, but with the same DOM, so the style element still
    // takes effect.
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    // A frame has its own document, which a style in the top document does not reach.
    script.setRunsOnSubFrames(true);
    scripts.insert(script);
}

} // namespace

TUserInterfaceOptions THostSettings::effectiveInterfaceOptions() const
{
    TUserInterfaceOptions options = UserInterfaceOptions;
    // The shorthand can add the flag but not take it away: without the first operand, HideBorders
    // at false would clear a NO3DBORDER set directly.
    options.setFlag(NO3DBORDER, UserInterfaceOptions.testFlag(NO3DBORDER) || HideBorders);
    options.setFlag(SCROLL_NO, UserInterfaceOptions.testFlag(SCROLL_NO) || HideScrollBars);
    return options;
}

bool THostSettings::showsBorder() const
{
    const TUserInterfaceOptions options = effectiveInterfaceOptions();
    return !options.testFlag(NO3DBORDER) && !options.testFlag(NO3DOUTERBORDER);
}

// Writes the off states as well as the on ones, so that a setting switched off again undoes what
// an earlier call did.
void ApplyHostSettings(const THostSettings &settings, TEmbeddedWB &browser)
{
    const TDownloadControlOptions download = settings.DownloadOptions;
    const TUserInterfaceOptions ui = settings.effectiveInterfaceOptions();
    TWebPage *page = browser.webPage();

    // Flag -> engine attribute.
    const struct
    {
        QWebEngineSettings::WebAttribute attribute;
        // Already turned the engine's way round: the DLCTL_NO_ flags are negated.
        bool on;
    } attributes[] = {
        {QWebEngineSettings::AutoLoadImages, download.testFlag(DLCTL_DLIMAGES)},
        {QWebEngineSettings::JavascriptEnabled, !download.testFlag(DLCTL_NO_SCRIPTS)},
        // Background sounds start by themselves; so may videos with sound.
        {QWebEngineSettings::PlaybackRequiresUserGesture, !download.testFlag(DLCTL_BGSOUNDS)},
        {QWebEngineSettings::PluginsEnabled, !download.testFlag(DLCTL_NO_RUNACTIVEXCTLS)},
        {QWebEngineSettings::ShowScrollBars, !ui.testFlag(SCROLL_NO)},
    };
    for (const auto &row : attributes)
        page->settings()->setAttribute(row.attribute, row.on);

    setFlatScrollBars(*page, ui.testFlag(FLAT_SCROLLBAR));
    browser.setContentsMargins(settings.showsBorder() ? QMargins(HostBorderWidth, HostBorderWidth, HostBorderWidth,
                                                                 HostBorderWidth)
                                                      : QMargins());
    browser.update();
    browser.setContextMenuPolicy(settings.DisableRightClickMenu ? Qt::NoContextMenu : Qt::DefaultContextMenu);

    // Page dialogs: the application's own when captions are replaced, none at all when silent.
    TScriptDialogs::Mode dialogs = TScriptDialogs::EngineDialogs;
    // Tested first, so silence wins when ReplaceCaption is set too.
    if (download.testFlag(DLCTL_SILENT))
        dialogs = TScriptDialogs::Silent;
    else if (settings.ReplaceCaption)
        dialogs = TScriptDialogs::ApplicationDialogs;
    page->scriptDialogs()->setMode(dialogs);

    TDialogCaptionHook::instance()->setWatched(&browser, settings.ReplaceCaption);

    // Not carried out, for want of an engine switch: DLCTL_VIDEOS off (the engine always fetches
    // video), DLCTL_OFFLINE (no cache-only mode). DLCTL_NO_JAVA and DLCTL_NO_DLACTIVEXCTLS always hold:
    // the engine runs no applets and installs no controls. EnableDDE: this platform has no DDE.
    if (!download.testFlag(DLCTL_VIDEOS))
        qCDebug(lcBrowser) << "DLCTL_VIDEOS off not carried out: the engine has no switch for fetching video";
    if (download.testFlag(DLCTL_OFFLINE))
        qCDebug(lcBrowser) << "DLCTL_OFFLINE not carried out: the engine has no cache-only mode";
    if (settings.EnableDDE)
        qCDebug(lcBrowser) << "EnableDDE not carried out: this platform has no DDE";
}
