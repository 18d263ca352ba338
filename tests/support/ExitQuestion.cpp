/*
 * Builds the plan with which a WindowDriver answers the message box, and the actions that plan can
 * run. The plan looks the box up through Form_MessageBox at each poll, so it can be made before
 * the box exists. Actions send keys or clicks through DesktopTools instead of calling the dialog.
 */
#include "ExitQuestion.h"

#include <QApplication>

#include "DesktopTools.h"
#include "TRzBitBtn.h"
#include "Unit_MessageBox.h"

namespace ExitQuestion {

WindowDriver::Plan answers(const QList<Action> &actions, int timeoutMs)
{
    WindowDriver::Plan plan;
    plan.window = [] { return static_cast<QWidget *>(Form_MessageBox.data()); };
    plan.match = [](QWidget *window) {
        // The cast relies on plan.window above, which returns nothing but Form_MessageBox. A false
        // result only postpones the answer to the next poll.
        auto *dialog = static_cast<TForm_MessageBox *>(window);
        if (!dialog->isActiveWindow() || QApplication::focusWidget() != dialog->RzBitBtn_Cancel())
            return false;
        // Some window managers (kwin) announce the activation a moment before the X input focus
        // follows; keys sent in between would go to the window before.
        return DesktopTools::hasInputFocus(dialog);
    };
    for (const Action &action : actions)
        plan.actions.append([action](QWidget *window) { action(static_cast<TForm_MessageBox *>(window)); });
    plan.beyond = [](QWidget *) { DesktopTools::key(QStringLiteral("Escape")); };
    plan.timeoutMs = timeoutMs;
    // Sets the result directly, so that giving up does not depend on the keyboard focus.
    plan.onTimeout = [] {
        if (Form_MessageBox)
            Form_MessageBox->setModalResult(mrCancel);
    };
    return plan;
}

Action keys(const QString &xdotoolKeys)
{
    return [xdotoolKeys](TForm_MessageBox *) {
        // "Tab Return" sends Tab, then Return; repeated blanks yield no empty keys.
        for (const QString &key : xdotoolKeys.split(u' ', Qt::SkipEmptyParts))
            DesktopTools::key(key);
    };
}

Action clickOk()
{
    return [](TForm_MessageBox *dialog) {
        QWidget *b = dialog->RzBitBtn_Ok();
        DesktopTools::click(b->mapToGlobal(b->rect().center()));
    };
}

Action clickCancel()
{
    return [](TForm_MessageBox *dialog) {
        QWidget *b = dialog->RzBitBtn_Cancel();
        DesktopTools::click(b->mapToGlobal(b->rect().center()));
    };
}

} // namespace ExitQuestion
