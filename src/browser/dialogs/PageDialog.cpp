#include "PageDialog.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QWindow>

#include <memory>
#include <utility>

#include "TOpenDialogs.h"

namespace {

// A page can wait on more than one dialog (a save question and an alert): it stays disabled
// until the last of them is answered.
const char WaitingDialogs[] = "quornelWaitingDialogs";

void holdPage(QWidget *page)
{
    const int waiting = page->property(WaitingDialogs).toInt();
    if (waiting == 0)
        page->setProperty("quornelHadFocus", page == QApplication::focusWidget()
                                                 || page->isAncestorOf(QApplication::focusWidget()));
    page->setProperty(WaitingDialogs, waiting + 1);
    page->setEnabled(false);
}

void releasePage(QWidget *page)
{
    const int waiting = page->property(WaitingDialogs).toInt() - 1;
    page->setProperty(WaitingDialogs, qMax(0, waiting));
    if (waiting > 0)
        return;
    page->setEnabled(true);
    if (page->property("quornelHadFocus").toBool() && page->window()->isActiveWindow())
        page->setFocus(Qt::OtherFocusReason);
}

} // namespace

int RunPageDialog(QDialog *dialog, QWidget *page)
{
    QPointer<QDialog> answered(dialog);
    QPointer<QWidget> waiting(page);
    if (page)
        holdPage(page);

    dialog->setWindowModality(Qt::NonModal);
    // Still a modal question to a screen reader: the page can do nothing until it is answered.
    dialog->setProperty(PageModalProperty, true);
    dialog->setResult(QDialog::Rejected);
    QEventLoop loop;
    QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    // The window holding the page may close meanwhile (a popup closed by the desktop or its opener):
    // its question goes with it, unanswered. The engine, which waits in this loop, can then end the
    // page; the window is not deleted under the question's caller.
    if (QWindow *window = page ? page->window()->windowHandle() : nullptr)
        QObject::connect(window, &QWindow::visibleChanged, dialog, [answered](bool visible) {
            if (!visible && answered)
                answered->reject();
        });
    // Its owner knows it is open, and that someone waits on it.
    QPointer<TOpenDialogs> owner = TOpenDialogs::of(page ? page : dialog);
    if (owner)
        owner->opened(dialog, TOpenDialogs::Kind::PageDialog);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    if (owner)
        owner->waitBegins(TOpenDialogs::Wait::PageDialog);
    loop.exec(QEventLoop::DialogExec);
    if (owner)
        owner->waitEnds(TOpenDialogs::Wait::PageDialog);

    if (waiting)
        releasePage(waiting);
    return answered ? answered->result() : int(QDialog::Rejected);
}

void OpenPageDialog(QDialog *dialog, QWidget *page)
{
    if (page) {
        holdPage(page);
        // Released once: a dialog that finishes is often deleted right after.
        auto released = std::make_shared<bool>(false);
        QPointer<QWidget> waiting(page);
        auto done = [released, waiting] {
            if (std::exchange(*released, true))
                return;
            if (waiting)
                releasePage(waiting);
        };
        QObject::connect(dialog, &QDialog::finished, page, done);
        QObject::connect(dialog, &QObject::destroyed, page, done);
    }
    dialog->setWindowModality(Qt::NonModal);
    dialog->setProperty(PageModalProperty, true);
    if (TOpenDialogs *owner = TOpenDialogs::of(page ? page : dialog))
        owner->opened(dialog, TOpenDialogs::Kind::PageDialog);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}
