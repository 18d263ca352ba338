#pragma once

#include <QPointer>
#include <QWebEnginePage>
#include <QWidget>

class TBrowserProfile;
class TEmbeddedWB;

// A window a page opened (window.open, target="_blank"): a top-level browser window of ours on
// the same profile, so the session carries over. It closes without the exit question.
class TForm_Popup final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_Popup)

public:
    // Size of a window the page gave no size for.
    static constexpr QSize DefaultSize{1024, 768};

    explicit TForm_Popup(TBrowserProfile *profile, QWidget *parent = nullptr);

    // Opens a new popup window for a page's request; the engine loads into its browser.
    static TEmbeddedWB *open(TBrowserProfile *profile, QWebEnginePage::WebWindowType type, QWidget *opener);

    TEmbeddedWB *WebBrowser() const { return m_browser; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void geometryChangeRequested(const QRect &geometry);
    void handFocusBack();

    TEmbeddedWB *m_browser = nullptr;
    QPointer<QWidget> m_opener;
    // Until the event loop turns after open(): a size asked for now is window.open's, the page's own.
    bool m_opening = false;
};
