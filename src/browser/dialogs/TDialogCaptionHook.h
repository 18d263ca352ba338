#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Removes the first "Microsoft " (case-sensitive), then replaces the first "Internet Explorer"
// (case-sensitive) with `appTitle`.
QString ReplaceDialogCaption(const QString &caption, const QString &appTitle);

// Gives standard dialogs the application's identity: when a standard dialog takes the activation
// from a window that holds a watched browser, its caption is rewritten by ReplaceDialogCaption
// (with the application display name) and it gets the application icon.
// A standard dialog is any QDialog (message, input, file, colour, print, sign-in boxes...) that
// has not asked to keep its own caption; other windows, such as browser pop-up windows, are left alone.
class TDialogCaptionHook final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDialogCaptionHook)

public:
    // The application's one hook, created on first use.
    static TDialogCaptionHook *instance();

    // Starts or stops watching the window that holds `browser` (whichever window that is then).
    void setWatched(QWidget *browser, bool watched);

    // For the program's own dialogs that carry their caption themselves.
    static void keepOwnCaption(QWidget *dialog);
    static bool isStandardDialog(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TDialogCaptionHook(QObject *parent);
    bool holdsWatchedBrowser(const QWidget *window) const;
    void apply(QWidget *dialog) const;

    QList<QPointer<QWidget>> m_browsers;
    // The watched window that lost the activation last, until the next window takes it.
    QPointer<QWidget> m_deactivatedHost;
};
