#include "TForm_Popup.h"

#include <QApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "AppInfo.h"
#include "TBrowserProfile.h"
#include "TEmbeddedWB.h"

TForm_Popup::TForm_Popup(TBrowserProfile *profile, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_browser(new TEmbeddedWB(profile, this))
{
    setObjectName(QStringLiteral("Form_Popup"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Only the main window's close ends the program; an open popup does not keep it running.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(AppTitle);
    setWindowIcon(QApplication::windowIcon());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);

    QWebEnginePage *page = m_browser->page();
    connect(page, &QWebEnginePage::geometryChangeRequested, this, &TForm_Popup::geometryChangeRequested);
    connect(page, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
    profile->adoptWindow(this);
}

TEmbeddedWB *TForm_Popup::open(TBrowserProfile *profile, QWebEnginePage::WebWindowType type, QWidget *opener)
{
    auto *popup = new TForm_Popup(profile);
    popup->resize(DefaultSize);
    if (opener) {
        QRect frame(QPoint(), DefaultSize);
        frame.moveCenter(opener->window()->frameGeometry().center());
        popup->move(frame.topLeft());
    }
    Q_UNUSED(type);
    popup->show();
    popup->m_browser->setFocus();
    return popup->m_browser;
}

void TForm_Popup::geometryChangeRequested(const QRect &geometry)
{
    // The page asks for the size of its content area; the frame comes on top of it.
    QRect wanted = geometry;
    if (wanted.width() <= 0 || wanted.height() <= 0)
        wanted.setSize(size());
    if (const QScreen *s = screen())
        wanted = wanted.intersected(s->availableGeometry());
    // Our own frame (the skin's) lies inside the window, in its contents margins.
    setGeometry(wanted.marginsAdded(contentsMargins()));
}
