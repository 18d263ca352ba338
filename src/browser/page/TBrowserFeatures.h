#pragma once

#include <QObject>

class QWebEngineView;
class TCrashGuard;
class TPrintCommands;

// What a browser does for its user beyond showing the page, attached to one view: keys, find,
// zoom, full screen, printing, sign-in (to the server and to a proxy), the strip that shows the
// page is still loading, and coming back after a renderer crash.
class TBrowserFeatures final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBrowserFeatures)

public:
    // Precondition: the view already shows its final page.
    explicit TBrowserFeatures(QWebEngineView *view);

    TCrashGuard *crashGuard() const { return m_crashGuard; }
    TPrintCommands *printing() const { return m_print; }

private:
    TCrashGuard *m_crashGuard = nullptr;
    TPrintCommands *m_print = nullptr;
};
