#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWebEngineDownloadRequest;
class TDownloadRow;

// The downloads window: one row per file with its progress, and a plain message when it fails.
// It grows with its rows while its screen has room, and stays whole on that screen: past that the
// rows scroll. Its width is its own (or the user's), however long a file's name.
class TForm_Downloads final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_Downloads)

public:
    explicit TForm_Downloads(QWidget *parent = nullptr);
    ~TForm_Downloads() override;

    // Precondition: the download has been accepted; it is to be saved as `target`. A resumed
    // download's row (same id) makes room for the new one.
    TDownloadRow *add(QWebEngineDownloadRequest *download, const QString &target);

    // The text of the row of `download` (its state, or why it failed).
    QString stateText(const QWebEngineDownloadRequest *download) const;

    // Shows the window in front, with the keyboard (Ctrl+J).
    void bringForward();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<TDownloadRow *> rows() const;
    TDownloadRow *rowOf(const QWebEngineDownloadRequest *download) const;
    void comeForward();
    void fitToScreen();
    // Scrolls the row holding `widget`, if any, into sight.
    void showRowOf(QWidget *widget);

    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_empty = nullptr;
    // The row just added, to be scrolled to once the list has its new length.
    QPointer<TDownloadRow> m_newest;
};
