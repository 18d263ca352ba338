#pragma once

#include <QUrl>
#include <QWebEngineView>

class TWebPage;

// The embedded browser: hosts the engine's view and page for the main window.
class TEmbeddedWB final : public QWebEngineView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TEmbeddedWB)

public:
    explicit TEmbeddedWB(QWidget *parent = nullptr);

    // Opens `url` in the browser's own view with a plain GET: no flags, no target frame,
    // no post data, no extra headers. Returns at once; the page loads in the background.
    void Navigate2(const QUrl &url);

    TWebPage *webPage() const { return m_page; }

private:
    TWebPage *m_page = nullptr;
};
