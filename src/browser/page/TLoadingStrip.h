#pragma once

#include <QProgressBar>
#include <QTimer>

class QWebEngineLoadingInfo;
class QWebEngineView;

// A slim strip along the top of the page while its document loads: a server that is slow to
// answer shows as a page that is still coming, not as an empty window.
class TLoadingStrip final : public QProgressBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TLoadingStrip)

public:
    static constexpr int Height = 3;

    explicit TLoadingStrip(QWebEngineView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A load that is done by then never shows the strip: no flicker on every click.
    static constexpr int ShowAfterMs = 500;

    void loadingChanged(const QWebEngineLoadingInfo &info);
    void place();

    QTimer m_showLater;
};
