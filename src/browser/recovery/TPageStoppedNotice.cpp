#include "TPageStoppedNotice.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QKeyEvent>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TPageStoppedNotice::TPageStoppedNotice(QWidget *page)
    : QFrame(page->parentWidget() ? page->parentWidget() : page)
    , m_page(page)
    , m_reload(new QPushButton(QStringLiteral("重新加载"), this))
{
    setObjectName(QStringLiteral("PageStoppedNotice"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    m_reload->setObjectName(QStringLiteral("Button_Reload"));
    m_reload->setCursor(Qt::PointingHandCursor);
    // What a screen reader reads as the focus goes to the button: the notice's title, then the
    // button with the reason.
    setAccessibleName(QStringLiteral("页面已停止运行"));

    auto *title = new QLabel(QStringLiteral("页面已停止运行"), this);
    title->setObjectName(QStringLiteral("Label_Stopped"));
    QFont big = title->font();
    big.setPixelSize(22);
    title->setFont(big);
    auto *hint = new QLabel(QStringLiteral("显示此页面的进程多次意外退出。"), this);
    m_reload->setAccessibleDescription(hint->text());

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(hint, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(m_reload, 0, Qt::AlignHCenter);
    layout->addStretch();

    connect(m_reload, &QPushButton::clicked, this, &TPageStoppedNotice::reloadRequested);
    // The page's own reload keys would reload what stands in for the dead page, not its address.
    m_reloadKeys = new QAction(this);
    m_reloadKeys->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)});
    m_reloadKeys->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_reloadKeys, &QAction::triggered, m_reload, &QPushButton::click);
    addAction(m_reloadKeys);
    page->installEventFilter(this);
    hide();
}

void TPageStoppedNotice::showOver(QWidget *page)
{
    m_page = page;
    place();
    // The page's keys work on the notice too, but for its reload keys.
    const QList<QKeySequence> reloadKeys = m_reloadKeys->shortcuts();
    for (QAction *action : page->actions()) {
        const QList<QKeySequence> keys = action->shortcuts();
        if (std::none_of(keys.begin(), keys.end(), [&](const QKeySequence &key) { return reloadKeys.contains(key); }))
            addAction(action);
    }
    show();
    raise();
    m_reload->setFocus();
    // What is left of the dead page is no longer there for a screen reader: the notice is in its
    // place. The page keeps its room in the window's layout meanwhile.
    if (page != parentWidget()) {
        QSizePolicy policy = page->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        page->setSizePolicy(policy);
        page->hide();
    }
}

void TPageStoppedNotice::place()
{
    setGeometry(m_page == parentWidget() ? m_page->rect() : m_page->geometry());
}

// Return as well as Space loads the page again: the button is the only thing on the notice.
void TPageStoppedNotice::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_reload->click();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TPageStoppedNotice::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    if (m_page != parentWidget() && m_page->isHidden()) {
        const bool hadFocus = isAncestorOf(QApplication::focusWidget());
        m_page->show();
        if (hadFocus)
            m_page->setFocus(Qt::OtherFocusReason);
    }
}

bool TPageStoppedNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    return QFrame::eventFilter(watched, event);
}
