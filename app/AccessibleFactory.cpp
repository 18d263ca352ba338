#include "AccessibleFactory.h"

#include <QAccessibleWidget>
#include <QDialog>
#include <QMessageBox>

#include "TDialogAccessible.h"
#include "TSkinCaption.h"
#include "TStatusBar.h"
#include "TStatusBarAccessible.h"

namespace {

QAccessibleInterface *quornelInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("TStatusBar"))
        return new TStatusBarAccessible(static_cast<TStatusBar *>(object));
    // The caption band is the window's title bar; its name is the caption text.
    if (className == QLatin1String("TSkinCaption"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::TitleBar);
    // Dialogs, the exit question first of all, say that they are modal (Qt's own message box keeps
    // its richer interface). Asked for the most derived class first, so this decides for them all.
    auto *dialog = qobject_cast<QDialog *>(object);
    if (dialog && !qobject_cast<QMessageBox *>(object) && className == QLatin1String(object->metaObject()->className()))
        return new TDialogAccessible(dialog);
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
}
