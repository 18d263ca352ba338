#pragma once

#include <QObject>

class QAction;
class QKeySequence;
class QWebEngineView;
class TFindBar;

// The keys browser users press, on one browser view: reload, back/forward, find, zoom (keys and
// Ctrl+wheel). Full screen and printing keys live with their handlers.
class TBrowserKeys final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBrowserKeys)

public:
    explicit TBrowserKeys(QWebEngineView *view);

    // Zoom steps: the usual browser ladder around 100 %.
    static qreal nextZoom(qreal current, int direction);

    // Adds an action with `keys` to the view (active while the view or its page has the focus).
    static QAction *addKeyAction(QWebEngineView *view, const QList<QKeySequence> &keys);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void zoom(int direction);

    QWebEngineView *m_view = nullptr;
    TFindBar *m_findBar = nullptr;
};
