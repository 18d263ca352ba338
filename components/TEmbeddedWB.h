#pragma once

#include <QUrl>
#include <QWebEngineView>

class TBrowserBehaviour;
class TBrowserProfile;
class TWebPage;

// The embedded browser: hosts the engine's view and page for the main window.
class TEmbeddedWB final : public QWebEngineView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TEmbeddedWB)

public:
    // The main window's browser: it owns the program's profile.
    explicit TEmbeddedWB(QWidget *parent = nullptr);
    // A further browser (a popup window's) on a profile someone else owns.
    TEmbeddedWB(TBrowserProfile *profile, QWidget *parent);
    ~TEmbeddedWB() override;

    // Opens `url` in the browser's own view with a plain GET: no flags, no target frame,
    // no post data, no extra headers. Returns at once; the page loads in the background.
    void Navigate2(const QUrl &url);

    TWebPage *webPage() const { return m_page; }
    TBrowserProfile *browserProfile() const { return m_profile; }
    TBrowserBehaviour *behaviour() const { return m_behaviour; }

protected:
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType type) override;

private:
    TBrowserProfile *m_ownProfile = nullptr;
    TBrowserProfile *m_profile = nullptr;
    TWebPage *m_page = nullptr;
    TBrowserBehaviour *m_behaviour = nullptr;
};
