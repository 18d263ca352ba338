#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

// What is open over the main window and the windows opened from it, and who waits on it: the one
// place that answers whether a page may raise something now. The main window makes it (a browser
// outside any main window makes its own); every question and page dialog registers here while it
// is open, and the nested loops that wait on them while they run.
//
// The exit question is known as such by the dialog itself, not by its text: a page's alert that
// says the same words is a page dialog like any other.
class TOpenDialogs final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOpenDialogs)

public:
    enum class Kind {
        ExitQuestion,
        // The program's other questions and notices (the question box asked anything else).
        Question,
        // What a page raised: its script dialogs, the save, file, sign-in and address questions,
        // the print preview and its dialogs.
        PageDialog,
        // "页面无响应": asked of the user, not by the page.
        Unresponsive,
    };

    enum class Wait {
        // A page dialog's answer (RunPageDialog): the engine may be waiting in it too.
        PageDialog,
        // The exit question's answer, asked for again while it is open.
        Question,
        // A closing window's page, until the engine is done printing it.
        Printing,
    };

    // Serves `window`, the widgets in it and the windows served from it.
    explicit TOpenDialogs(QWidget *window);
    ~TOpenDialogs() override;

    // The owner serving `widget`'s window (or the window it was opened from); null for none.
    static TOpenDialogs *of(const QWidget *widget);
    // A window opened from one of those served (a popup) is served too.
    void serve(QWidget *window);

    // Known as open until it is finished or destroyed.
    void opened(QDialog *dialog, Kind kind);
    QDialog *exitQuestion() const;
    // The program's question box, whichever question it asks.
    QDialog *question() const;
    bool isOpen(Kind kind) const;
    // The page dialog last opened over `window` (or over a window opened from it) that is on
    // screen: while it is open, `window`'s page takes no keys, and the keyboard belongs there.
    QDialog *pageDialogOver(const QWidget *window) const;

    // A nested loop that waits on something open registers for as long as it runs.
    void waitBegins(Wait wait);
    void waitEnds(Wait wait);
    bool isWaiting(Wait wait) const;
    // Waits, registered as `wait`, until `dialog` is finished or gone; its result, or Rejected when gone.
    int waitForAnswer(QDialog *dialog, Wait wait);
    // The same wait where no owner is there to know of it (a question before the main window).
    static int answerOf(QDialog *dialog);

    // Holds the pages for as long as a hold is on (TPageHold): from the confirmed exit on, say.
    void hold();
    void release();
    // Whether any owner holds its pages. For what the engine hands over per profile, not per
    // page: a download that comes as its window goes has a page the engine can no longer name.
    static bool anyHolds();

    // Whether a page may raise a window, dialog, save, sign-in or print question now: not over
    // the exit question, and not while the pages are held.
    bool mayRaise() const;
    // mayRaise() of the owner serving `widget`; anything may where nothing serves it.
    static bool mayRaiseOver(const QWidget *widget);
    // Whether the unresponsive question may come now: as mayRaise, and not while a page dialog
    // is waited on (the engine may be waiting in it, so no page can answer meanwhile).
    bool mayAskUnresponsive() const;

private:
    struct Open
    {
        QPointer<QDialog> dialog;
        Kind kind;
    };

    void forget(const QDialog *dialog);
    QDialog *first(Kind kind) const;

    QList<Open> m_open;
    QList<Wait> m_waits;
    QList<QPointer<QWidget>> m_served;
    int m_holds = 0;
    // Owners holding their pages now.
    static int s_holding;
};
