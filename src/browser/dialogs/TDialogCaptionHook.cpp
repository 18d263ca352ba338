/*
 * Watches window activation across the application and gives dialogs that open over a watched
 * browser the program's caption and icon. setWatched() keeps the list of browsers; eventFilter()
 * notices the activation passing from a window that holds one to a standard dialog and calls
 * apply(). The two events can come in either order, so m_deactivatedHost carries the old window
 * over a gap between them.
 */
#include "TDialogCaptionHook.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>

namespace {

const char KeepOwnCaptionProperty[] = "keepsOwnCaption";
// The caption this hook last wrote: a dialog showing it again is not rewritten twice.
const char WrittenCaptionProperty[] = "hostWrittenCaption";

} // namespace

// With the title "Viewer", "Microsoft Internet Explorer" first becomes "Internet Explorer" and
// then "Viewer". A caption with neither text comes back unchanged.
QString ReplaceDialogCaption(const QString &caption, const QString &appTitle)
{
    QString result = caption;
    const QString vendor = QStringLiteral("Microsoft ");
    const int vendorAt = result.indexOf(vendor, 0, Qt::CaseSensitive);
    if (vendorAt >= 0)
        result.remove(vendorAt, vendor.size());
    const QString product = QStringLiteral("Internet Explorer");
    const int productAt = result.indexOf(product, 0, Qt::CaseSensitive);
    if (productAt >= 0)
        result.replace(productAt, product.size(), appTitle);
    return result;
}

TDialogCaptionHook *TDialogCaptionHook::instance()
{
    // The hook is a child of the application and dies with it; the QPointer then turns null
    // instead of dangling.
    static QPointer<TDialogCaptionHook> hook;
    if (!hook)
        hook = new TDialogCaptionHook(qApp);
    return hook;
}

TDialogCaptionHook::TDialogCaptionHook(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

void TDialogCaptionHook::setWatched(QWidget *browser, bool watched)
{
    // Browsers deleted since the last call have left null entries, which are dropped here.
    m_browsers.removeAll(nullptr);
    const bool known = m_browsers.contains(browser);
    if (watched && !known)
        m_browsers.append(browser);
    else if (!watched && known)
        m_browsers.removeAll(browser);
}

void TDialogCaptionHook::keepOwnCaption(QWidget *dialog)
{
    dialog->setProperty(KeepOwnCaptionProperty, true);
}

bool TDialogCaptionHook::isStandardDialog(const QWidget *window)
{
    return window && window->isWindow() && qobject_cast<const QDialog *>(window)
        && !window->property(KeepOwnCaptionProperty).toBool();
}

bool TDialogCaptionHook::holdsWatchedBrowser(const QWidget *window) const
{
    // The window is looked up at each check, so a browser moved to another window is still found.
    for (const QPointer<QWidget> &browser : m_browsers)
        if (browser && browser->window() == window)
            return true;
    return false;
}

bool TDialogCaptionHook::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Every widget of a window hears its activation change; the window itself stands for all.
    if ((type != QEvent::WindowDeactivate && type != QEvent::WindowActivate) || !watched->isWidgetType()
        || !static_cast<QWidget *>(watched)->isWindow())
        return QObject::eventFilter(watched, event);

    auto *window = static_cast<QWidget *>(watched);
    if (type == QEvent::WindowDeactivate) {
        if (holdsWatchedBrowser(window)) {
            // Qt activates the new window before it deactivates the old one; on some desktops
            // there is a moment with no active window in between.
            QWidget *taker = QApplication::activeWindow();
            // With no active window yet, the decision is left to the next WindowActivate, handled
            // in the other branch.
            if (!taker)
                m_deactivatedHost = window;
            else if (taker != window && isStandardDialog(taker))
                apply(taker);
        }
    } else {
        if (m_deactivatedHost && window != m_deactivatedHost && isStandardDialog(window))
            apply(window);
        // Cleared at each window activation, matched or not, so a dialog activated later from some
        // other window is not taken for one of this host's.
        m_deactivatedHost = nullptr;
    }
    return QObject::eventFilter(watched, event);
}

void TDialogCaptionHook::apply(QWidget *dialog) const
{
    dialog->setWindowIcon(QApplication::windowIcon());
    const QString caption = dialog->windowTitle();
    // Rewriting twice could do harm: with the title "My Internet Explorer", a second pass would
    // give "My My Internet Explorer". A caption the dialog has changed since differs from the
    // stored one and is handled again.
    if (caption == dialog->property(WrittenCaptionProperty).toString())
        return;
    const QString rewritten = ReplaceDialogCaption(caption, QApplication::applicationDisplayName());
    dialog->setProperty(WrittenCaptionProperty, rewritten);
    if (rewritten != caption)
        dialog->setWindowTitle(rewritten);
}
