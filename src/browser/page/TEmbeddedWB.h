#pragma once

#include <QUrl>
#include <QWebEngineView>

#include "THostSettings.h"

class TBrowserFeatures;
class TBrowserProfile;
class TWebPage;

// The embedded browser: hosts the engine's view and page for the main window.
//
// The main window's browser starts the engine (its profile and page) at its first use, or once the
// window it sits in has drawn its first frame (at the latest FirstFrameWaitMs after the first turn
// of the event loop): the window gets on the screen first, and the page then paints into it at its
// final size. A browser ended before that never starts it.
class TEmbeddedWB final : public QWebEngineView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TEmbeddedWB)

    // Host settings; each change takes effect at once (see THostSettings).
    Q_PROPERTY(EmbeddedWB::TDownloadControlOptions DownloadOptions READ DownloadOptions WRITE setDownloadOptions)
    Q_PROPERTY(EmbeddedWB::TUserInterfaceOptions UserInterfaceOptions READ UserInterfaceOptions WRITE
                   setUserInterfaceOptions)
    Q_PROPERTY(bool HideBorders READ HideBorders WRITE setHideBorders)
    Q_PROPERTY(bool HideScrollBars READ HideScrollBars WRITE setHideScrollBars)
    Q_PROPERTY(bool DisableRightClickMenu READ DisableRightClickMenu WRITE setDisableRightClickMenu)
    Q_PROPERTY(bool EnableDDE READ EnableDDE WRITE setEnableDDE)
    Q_PROPERTY(bool ReplaceCaption READ ReplaceCaption WRITE setReplaceCaption)

public:
    // The main window's browser, on the program's profile: the popups go with it.
    explicit TEmbeddedWB(QWidget *parent = nullptr);
    // A further browser (a popup window's) on a profile someone else owns.
    TEmbeddedWB(TBrowserProfile *profile, QWidget *parent);
    ~TEmbeddedWB() override;

    // Opens `url` in the browser's own view with a plain GET: no flags, no target frame,
    // no post data, no extra headers. Returns at once; the page loads in the background.
    void Navigate2(const QUrl &url);

    // Starts the engine now, unless it has started or the browser has ended. The accessors below
    // call it, so they start the engine too; after endBrowsing() without an engine they give null.
    void ensureEngine();
    bool engineStarted() const { return m_engine == EngineState::Started; }

    // The program is ending: downloads are refused (running ones cancelled) and the pages of this
    // browser's profile end. An engine that has not started yet stays so.
    void endBrowsing();

    TWebPage *webPage();
    TBrowserProfile *browserProfile();
    TBrowserFeatures *behaviour();
    // Hides the view's own: without a page of ours, that would start the engine on a default page.
    QWebEnginePage *page();
    void load(const QUrl &url);

    void setHostSettings(const THostSettings &settings);
    EmbeddedWB::TDownloadControlOptions DownloadOptions() const { return m_host.DownloadOptions; }
    void setDownloadOptions(EmbeddedWB::TDownloadControlOptions options);
    EmbeddedWB::TUserInterfaceOptions UserInterfaceOptions() const { return m_host.UserInterfaceOptions; }
    void setUserInterfaceOptions(EmbeddedWB::TUserInterfaceOptions options);
    bool HideBorders() const { return m_host.HideBorders; }
    void setHideBorders(bool on);
    bool HideScrollBars() const { return m_host.HideScrollBars; }
    void setHideScrollBars(bool on);
    bool DisableRightClickMenu() const { return m_host.DisableRightClickMenu; }
    void setDisableRightClickMenu(bool on);
    bool EnableDDE() const { return m_host.EnableDDE; }
    void setEnableDDE(bool on);
    bool ReplaceCaption() const { return m_host.ReplaceCaption; }
    void setReplaceCaption(bool on);

protected:
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType type) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    enum class EngineState {
        NotStarted,
        // The window is on its way to the screen; its first frame, or a timer, starts the engine.
        Waiting,
        Started,
        // Ended before the engine started: nothing starts it any more.
        Ended,
    };

    void waitForFirstFrame();
    // Makes the page and the view behave as m_host says; safe to call again after any change.
    void applyHostSettings();
    void setFlatScrollBars(bool on);

    // How long a shown window's first frame is waited for before the engine starts anyway.
    static constexpr int FirstFrameWaitMs = 300;

    bool m_mainBrowser = false;
    EngineState m_engine = EngineState::NotStarted;
    TBrowserProfile *m_profile = nullptr;
    TWebPage *m_page = nullptr;
    TBrowserFeatures *m_behaviour = nullptr;
    THostSettings m_host;
    QUrl m_pendingUrl;
};
