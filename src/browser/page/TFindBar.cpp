/*
 * Runs a text search on the view's page from a small child bar laid over it. Typing, the arrow
 * buttons and Enter all go through find(), which hands the text to the page and returns; the match
 * count comes back later through findTextFinished to showResult(). The bar filters the events of
 * its edit for the keys and those of the view for resizes, since no layout keeps it in its corner.
 */
#include "TFindBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEngineView>

TFindBar::TFindBar(QWebEngineView *view)
    : QFrame(view)
    , m_view(view)
    , m_edit(new QLineEdit(this))
    , m_matches(new QLabel(this))
{
    setObjectName(QStringLiteral("FindBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    m_edit->setObjectName(QStringLiteral("Edit_Find"));
    m_edit->setPlaceholderText(QStringLiteral("查找"));
    m_matches->setObjectName(QStringLiteral("Label_Matches"));
    m_matches->setMinimumWidth(60);

    auto *previous = new QToolButton(this);
    previous->setArrowType(Qt::UpArrow);
    auto *next = new QToolButton(this);
    next->setArrowType(Qt::DownArrow);
    auto *closeButton = new QToolButton(this);
    closeButton->setText(QStringLiteral("×"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_edit);
    layout->addWidget(m_matches);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(closeButton);

    // textEdited fires for the user's typing only, so text set by code starts no search.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { find(false); });
    connect(previous, &QToolButton::clicked, this, [this] { find(true); });
    connect(next, &QToolButton::clicked, this, [this] { find(false); });
    connect(closeButton, &QToolButton::clicked, this, &TFindBar::dismiss);
    // Bound to the page the view has now: it must be in place before the bar is made, and results
    // of a page set later would not arrive here.
    connect(view->page(), &QWebEnginePage::findTextFinished, this, &TFindBar::showResult);
    m_edit->installEventFilter(this);
    view->installEventFilter(this);
    hide();
}

void TFindBar::open()
{
    place();
    show();
    raise();
    m_edit->setFocus();
    m_edit->selectAll();
}

void TFindBar::find(bool backward)
{
    QWebEnginePage::FindFlags flags;
    if (backward)
        flags |= QWebEnginePage::FindBackward;
    m_view->page()->findText(m_edit->text(), flags);
}

void TFindBar::dismiss()
{
    // An empty search text makes the engine drop its highlights and its selection of the match.
    m_view->page()->findText(QString());
    m_matches->clear();
    hide();
    m_view->setFocus();
}

void TFindBar::place()
{
    // The size has to be settled first, as the position is counted from the right edge: a bar 300
    // wide in a view 1000 wide goes to x = 1000 - 300 - 16 = 684.
    adjustSize();
    move(m_view->width() - width() - 16, 0);
}

void TFindBar::showResult(const QWebEngineFindTextResult &result)
{
    // With nothing to look for the label stays blank instead of showing 0/0.
    m_matches->setText(m_edit->text().isEmpty()
                           ? QString()
                           : QStringLiteral("%1/%2").arg(result.activeMatch()).arg(result.numberOfMatches()));
}

bool TFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        // A hidden bar needs no move, because open() places it before showing it.
        if (event->type() == QEvent::Resize && isVisible())
            place();
    } else if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            find(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            dismiss();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
