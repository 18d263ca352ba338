/*
 * Tracks the dialogs, nested waits and holds for a group of windows, and derives from them whether
 * a page may raise something. Each served window carries a property pointing at its owner, which
 * of() finds by climbing parents. Dialogs enter through opened and leave on finished or destroyed;
 * waits and holds must be paired by their callers. Owners share only s_holding, the number of them
 * with a hold on.
 */
#include "TOpenDialogs.h"

#include <QDialog>
#include <QEventLoop>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

// On each window served: the owner that serves it.
const char ServedBy[] = "quornelOpenDialogs";

} // namespace

int TOpenDialogs::s_holding = 0;

TOpenDialogs::TOpenDialogs(QWidget *window)
    : QObject(window)
{
    serve(window);
}

TOpenDialogs::~TOpenDialogs()
{
    // Holders that see this owner gone will not call release, so its share of the common count is
    // given back here.
    if (m_holds > 0)
        --s_holding;
    // The window it was made for is going itself; the others may live on without it.
    for (const QPointer<QWidget> &window : std::as_const(m_served))
        if (window && window != parent() && window->property(ServedBy).value<QObject *>() == this)
            window->setProperty(ServedBy, QVariant());
}

TOpenDialogs *TOpenDialogs::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (const QVariant served = w->property(ServedBy); served.isValid())
            return qobject_cast<TOpenDialogs *>(served.value<QObject *>());
    return nullptr;
}

void TOpenDialogs::serve(QWidget *window)
{
    if (!window)
        return;
    m_served.removeAll(nullptr);
    if (!m_served.contains(window))
        m_served.append(window);
    // The last owner to serve a window wins; the destructor clears the property only where it
    // still names itself.
    window->setProperty(ServedBy, QVariant::fromValue<QObject *>(this));
}

void TOpenDialogs::opened(QDialog *dialog, Kind kind)
{
    if (!dialog)
        return;
    // Registering a dialog again moves it to the end with its new kind instead of listing it
    // twice.
    forget(dialog);
    m_open.append({dialog, kind});
    connect(dialog, &QDialog::finished, this, [this, dialog] { forget(dialog); });
    connect(dialog, &QObject::destroyed, this, [this, dialog] { forget(dialog); });
}

void TOpenDialogs::forget(const QDialog *dialog)
{
    m_open.erase(std::remove_if(m_open.begin(), m_open.end(),
                                [dialog](const Open &o) { return !o.dialog || o.dialog == dialog; }),
                 m_open.end());
}

QDialog *TOpenDialogs::first(Kind kind) const
{
    for (const Open &o : m_open)
        if (o.dialog && o.kind == kind)
            return o.dialog;
    return nullptr;
}

QDialog *TOpenDialogs::exitQuestion() const
{
    return first(Kind::ExitQuestion);
}

QDialog *TOpenDialogs::question() const
{
    if (QDialog *exit = exitQuestion())
        return exit;
    return first(Kind::Question);
}

bool TOpenDialogs::isOpen(Kind kind) const
{
    return first(kind) != nullptr;
}

QDialog *TOpenDialogs::pageDialogOver(const QWidget *window) const
{
    if (!window)
        return nullptr;
    for (auto it = m_open.crbegin(); it != m_open.crend(); ++it) {
        QDialog *dialog = it->dialog;
        if (!dialog || it->kind != Kind::PageDialog || dialog == window || !dialog->isVisible())
            continue;
        // Climbs across window borders: a dialog over a popup whose parent chain reaches the main
        // window counts for both.
        for (const QWidget *up = dialog->parentWidget(); up; up = up->parentWidget())
            if (up->window() == window)
                return dialog;
    }
    return nullptr;
}

void TOpenDialogs::waitBegins(Wait wait)
{
    m_waits.append(wait);
}

void TOpenDialogs::waitEnds(Wait wait)
{
    // One entry goes per call: with two nested waits of a kind, the first to end leaves isWaiting
    // true.
    m_waits.removeOne(wait);
}

bool TOpenDialogs::isWaiting(Wait wait) const
{
    return m_waits.contains(wait);
}

int TOpenDialogs::answerOf(QDialog *dialog)
{
    int result = QDialog::Rejected;
    if (!dialog)
        return result;
    QEventLoop loop;
    // finished must still be to come: for a dialog already finished, only its destruction would
    // end the loop.
    connect(dialog, &QDialog::finished, &loop, [&](int r) {
        result = r;
        loop.quit();
    });
    connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::DialogExec);
    return result;
}

int TOpenDialogs::waitForAnswer(QDialog *dialog, Wait wait)
{
    if (!dialog)
        return QDialog::Rejected;
    // This owner may go while the loop runs (its window closed under it); the loop is the stack's.
    QPointer<TOpenDialogs> self(this);
    waitBegins(wait);
    const int result = answerOf(dialog);
    if (self)
        waitEnds(wait);
    return result;
}

void TOpenDialogs::hold()
{
    // s_holding counts owners, not holds: two holds here raise it once, and only the second
    // release lowers it.
    if (m_holds++ == 0)
        ++s_holding;
}

void TOpenDialogs::release()
{
    if (m_holds > 0 && --m_holds == 0)
        --s_holding;
}

bool TOpenDialogs::anyHolds()
{
    return s_holding > 0;
}

bool TOpenDialogs::mayRaise() const
{
    return m_holds == 0 && !exitQuestion();
}

bool TOpenDialogs::mayRaiseOver(const QWidget *widget)
{
    const TOpenDialogs *owner = of(widget);
    return !owner || owner->mayRaise();
}

bool TOpenDialogs::mayAskUnresponsive() const
{
    return mayRaise() && !isWaiting(Wait::PageDialog);
}
