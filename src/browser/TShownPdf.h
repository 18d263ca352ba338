#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWebEnginePage;

// The PDF document a page shows in the engine's viewer, fetched as the page fetched it (its
// cookies and sign-in): printing the viewer would print its toolbar, the document is what the
// user means. The page's own scripts never see the fetch (it runs in the program's script world).
class TShownPdf final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TShownPdf)

public:
    explicit TShownPdf(QWebEnginePage *page, QObject *parent);

    // A script giving back whether the page's document is a PDF shown by the viewer.
    static QString isPdfScript();

    // The engine prints a page holding a PDF viewer in a frame as that viewer's blank interface,
    // the page's own content lost. For the print, each such frame gives way to a box of its size
    // naming the document (the script gives back how many); the other script puts them back.
    static QString framesOutScript();
    static QString framesBackScript();

    // Starts fetching; done() follows once, with the document or what went wrong.
    void fetch();

Q_SIGNALS:
    void done(const QByteArray &pdf, const QString &error);

private:
    void poll();
    void finish(const QByteArray &pdf, const QString &error);

    QPointer<QWebEnginePage> m_page;
    QTimer m_poll;
    int m_polls = 0;
    bool m_running = false;
};
