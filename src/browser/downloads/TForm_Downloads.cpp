#include "TForm_Downloads.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>

#include "ScreenFit.h"
#include "TDownloadRow.h"

TForm_Downloads::TForm_Downloads(QWidget *parent)
    : QDialog(parent)
    , m_list(new QWidget)
    , m_rows(new QVBoxLayout(m_list))
    , m_scroll(new QScrollArea(this))
    , m_empty(new QLabel(QStringLiteral("没有下载。"), this))
{
    setObjectName(QStringLiteral("Form_Downloads"));
    setWindowTitle(QStringLiteral("下载"));
    setModal(false);
    auto *outer = new QVBoxLayout(this);
    m_empty->setObjectName(QStringLiteral("Label_Empty"));
    outer->addWidget(m_empty);
    m_list->setObjectName(QStringLiteral("Widget_Rows"));
    m_rows->setContentsMargins(QMargins());
    m_rows->addStretch();
    m_scroll->setObjectName(QStringLiteral("ScrollArea_Rows"));
    m_scroll->setWidget(m_list);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Long names are cut to the window's width, not scrolled sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from row to row and on to 关闭; the list itself is no stop of its own.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->hide();
    outer->addWidget(m_scroll, 1);
    outer->addStretch();
    // Something the keyboard can always go to, besides the rows.
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Button_Close"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    resize(480, 120);

    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (m_newest)
            m_scroll->ensureWidgetVisible(m_newest, 0, 0);
    });
    // The user scrolled: a new row's place no longer counts.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this] { m_newest = nullptr; });
    // Wherever the keyboard goes in the list (Shift+Tab from 关闭, a row's 取消 gone), it stays in sight.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { showRowOf(now); });
}

TForm_Downloads::~TForm_Downloads()
{
    // The rows go with the window, and the focus with them: nothing to scroll to any more.
    disconnect(qApp, nullptr, this, nullptr);
}

QList<TDownloadRow *> TForm_Downloads::rows() const
{
    return m_list->findChildren<TDownloadRow *>(Qt::FindDirectChildrenOnly);
}

TDownloadRow *TForm_Downloads::add(QWebEngineDownloadRequest *download, const QString &target)
{
    // Gone at once, so that the old row hears nothing more of the request; the keyboard it had
    // goes to the new one.
    bool hadKeyboard = false;
    for (TDownloadRow *old : rows()) {
        if (old->downloadId() == download->id()) {
            hadKeyboard = hadKeyboard || old == focusWidget() || old->isAncestorOf(focusWidget());
            delete old;
        }
    }
    m_empty->hide();
    m_scroll->show();
    auto *row = new TDownloadRow(download, target, m_list);
    m_rows->insertWidget(m_rows->count() - 1, row);
    // Now, not once the event loop gets to it: the list's length counts it from here on.
    row->show();
    connect(row, &TDownloadRow::failed, this, &TForm_Downloads::comeForward);
    m_newest = row;
    // A window that comes up for this download has its keyboard on it.
    if (!isVisible() || hadKeyboard)
        row->takeFocus();
    fitToScreen();
    comeForward();
    return row;
}

TDownloadRow *TForm_Downloads::rowOf(const QWebEngineDownloadRequest *download) const
{
    for (TDownloadRow *row : rows())
        if (row->download() == download)
            return row;
    return nullptr;
}

QString TForm_Downloads::stateText(const QWebEngineDownloadRequest *download) const
{
    const TDownloadRow *found = rowOf(download);
    return found ? found->stateText() : QString();
}

void TForm_Downloads::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Placed and framed by now.
    if (!event->spontaneous())
        fitToScreen();
}

void TForm_Downloads::fitToScreen()
{
    const QScreen *current = screen();
    if (!current)
        return;
    // The rows' height against the room they have now, with the window laid out as it is, shown or not.
    m_list->ensurePolished();
    layout()->invalidate();
    layout()->activate();
    const int wanted = height() - m_scroll->maximumViewportSize().height() + m_list->sizeHint().height();
    QRect bounds = geometry();
    bounds.setHeight(qMax(bounds.height(), wanted));
    const QRect fitted = FitBounds(bounds, current->availableGeometry());
    if (fitted == geometry())
        return;
    // A window not yet shown is placed as a dialog is, when it comes up.
    if (isVisible())
        setGeometry(fitted);
    else
        resize(fitted.size());
}

void TForm_Downloads::showRowOf(QWidget *widget)
{
    for (QWidget *w = widget; w && w != m_list; w = w->parentWidget()) {
        if (w->parentWidget() == m_list) {
            m_scroll->ensureWidgetVisible(w, 0, 0);
            return;
        }
    }
}

void TForm_Downloads::comeForward()
{
    show();
    raise();
}

void TForm_Downloads::bringForward()
{
    const QList<TDownloadRow *> rows = this->rows();
    if (!isVisible() && !rows.isEmpty())
        rows.last()->takeFocus();
    comeForward();
    activateWindow();
}
