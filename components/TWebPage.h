#pragma once

#include <QWebEnginePage>

// The page shown by TEmbeddedWB. Engine callbacks that the host answers are handled here.
class TWebPage final : public QWebEnginePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TWebPage)

public:
    explicit TWebPage(QWebEngineProfile *profile, QObject *parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    void refuseWhatThePageMayNotHave();
};
