#include "AccessibleFactory.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "TAccessibleUpdates.h"
#include "TApplicationAccessible.h"
#include "TDialogAccessible.h"
#include "TDownloadRow.h"
#include "TPasswordEditAccessible.h"
#include "TScriptDialog.h"
#include "TSkinCaption.h"
#include "TStatusBar.h"
#include "TStatusBarAccessible.h"
#include "TUnresponsiveDialog.h"
#include "Unit_MessageBox.h"

namespace {

QAccessibleInterface *quornelInterface(const QString &className, QObject *object)
{
    if (object == qApp && className == QLatin1String(object->metaObject()->className()))
        return new TApplicationAccessible;
    if (className == QLatin1String("QLineEdit") && TPasswordEditAccessible::isPasswordEdit(object))
        return new TPasswordEditAccessible(static_cast<QLineEdit *>(object));
    if (className == QLatin1String("TStatusBar"))
        return new TStatusBarAccessible(static_cast<TStatusBar *>(object));
    // The caption band is the window's title bar, named by the caption text and holding its
    // buttons: a panel, since the desktop's accessibility bus lists Qt's title bar role as text.
    if (className == QLatin1String("TSkinCaption"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Pane);
    // The strips above a page (loaded again after its renderer died, or tried again while its
    // server is away) are read out as they appear; the notice in place of a page whose renderer
    // kept dying is read as the focus goes to its button.
    if (className == QLatin1String("TPageReloadedNotice") || className == QLatin1String("TPageRetryNotice"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Notification);
    if (className == QLatin1String("TPageStoppedNotice"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Pane);
    // A download's state line is read out when the download ends (TDownloadRow shows it anew).
    if (className == QLatin1String("QLabel")) {
        auto *row = qobject_cast<TDownloadRow *>(object->parent());
        if (row && row->Label_State() == object)
            return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Notification);
    }
    // A page's window is a frame, as the main window is.
    if (className == QLatin1String("TForm_Popup"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    // Dialogs, the exit question first of all, say that they are modal (Qt's own message box keeps
    // its richer interface). Asked for the most derived class first, so this decides for them all.
    // The exit question and the page's questions are alerts, as Qt's message box is.
    auto *dialog = qobject_cast<QDialog *>(object);
    if (dialog && !qobject_cast<QMessageBox *>(object) && className == QLatin1String(object->metaObject()->className())) {
        const bool question = qobject_cast<TForm_MessageBox *>(object) || qobject_cast<TScriptDialog *>(object)
            || qobject_cast<TUnresponsiveDialog *>(object);
        return new TDialogAccessible(dialog, question ? QAccessible::AlertMessage : QAccessible::Dialog);
    }
    return nullptr;
}

} // namespace

void InstallAccessibleFactory()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(quornelInterface);
    TAccessibleUpdates::install();
}
