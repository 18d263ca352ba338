#pragma once

#include <QByteArray>
#include <QList>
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
    // the page's own content lost. For the print, each such frame gives way to a blank box of its
    // size covered by a link to frameMark() + its number, which the engine's PDF keeps as a link
    // annotation over the box: that is where the frame's document goes (PlaceFramePdfs). With
    // `read`, the script also starts fetching each frame's document as the page fetched it (a box
    // whose document cannot be read names it instead); without, every box names its document.
    // It gives back how many frames it set aside; the other script puts them back.
    static QString framesOutScript(const QString &mark, bool read);
    static QString framesBackScript();
    // A new mark for each print: an address no page links to, never loaded.
    static QString newFrameMark();

    // Starts fetching; done() follows once, with the document or what went wrong.
    void fetch();
    // Waits for the documents framesOutScript(mark, true) fetches; framesRead() follows once, with
    // one document per frame, empty where it could not be read. A new call drops the one before.
    void readFrames(const QString &mark);

Q_SIGNALS:
    void done(const QByteArray &pdf, const QString &error);
    void framesRead(const QList<QByteArray> &pdfs);

private:
    void poll();
    void pollFrames();
    void finish(const QByteArray &pdf, const QString &error);

    QPointer<QWebEnginePage> m_page;
    QTimer m_poll;
    int m_polls = 0;
    bool m_running = false;
    QTimer m_framesPoll;
    int m_framePolls = 0;
    QString m_frameMark;
};
