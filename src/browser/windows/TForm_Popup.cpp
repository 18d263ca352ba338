#include "TForm_Popup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "TBrowserFeatures.h"
#include "TBrowserProfile.h"
#include "TEmbeddedWB.h"
#include "TOpenerCentring.h"
#include "TPrintCommands.h"
#include "TViewPrinter.h"
#include "TWebPage.h"

TForm_Popup::TForm_Popup(TBrowserProfile *profile, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_browser(new TEmbeddedWB(profile, this))
{
    setObjectName(QStringLiteral("Form_Popup"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Only the main window's close ends the program; an open popup does not keep it running.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The program's title, as the program set it at start.
    setWindowTitle(QApplication::applicationDisplayName());
    setWindowIcon(QApplication::windowIcon());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A strip above the page (TPageStrip) sits right on it.
    layout->setSpacing(0);
    layout->addWidget(m_browser);

    QWebEnginePage *page = m_browser->page();
    connect(page, &QWebEnginePage::geometryChangeRequested, this, &TForm_Popup::geometryChangeRequested);
    connect(page, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
    // Opened for an address that went elsewhere, or nowhere: no empty window stays behind.
    connect(m_browser->webPage(), &TWebPage::nothingToShow, this, &QWidget::close);
    profile->adoptWindow(this);
}

TEmbeddedWB *TForm_Popup::open(TBrowserProfile *profile, QWebEnginePage::WebWindowType type, QWidget *opener)
{
    auto *popup = new TForm_Popup(profile);
    popup->resize(DefaultSize);
    // The native window first: the skin frames the window as it gets one, so what is centred
    // below is the whole window, frame included.
    popup->winId();
    if (opener) {
        popup->m_opener = opener->window();
        TOpenerCentring::centre(popup, opener);
    }
    Q_UNUSED(type);
    // The engine asks for window.open's size, if the page gave one, before the event loop turns again.
    popup->m_opening = true;
    QTimer::singleShot(0, popup, [popup] { popup->m_opening = false; });
    popup->show();
    popup->m_browser->setFocus();
    return popup->m_browser;
}

void TForm_Popup::closeEvent(QCloseEvent *event)
{
    // The engine stops the whole program when it loses a page it is laying out for printing (a
    // report that prints itself, closed at once): the window goes now, the page once that is done.
    TBrowserFeatures *behaviour = m_browser->behaviour();
    TViewPrinter *print = behaviour ? behaviour->printing()->printerIfMade() : nullptr;
    if (print && print->isMakingPdf()) {
        event->ignore();
        connect(print, &TViewPrinter::pdfMade, this, &QObject::deleteLater, Qt::SingleShotConnection);
        if (print->previewWindow())
            print->previewWindow()->reject();
        handFocusBack();
        hide();
        return;
    }
    QWidget::closeEvent(event);
    if (event->isAccepted())
        handFocusBack();
}

void TForm_Popup::handFocusBack()
{
    // Closing the active window, or the window under the active question, leaves KWin with no
    // window to activate now and then, and the keyboard goes nowhere: the window that opened this
    // one takes it back, as in a browser. A popup closed in the background, or while
    // another program is in front, leaves focus where it is. A Wayland compositor gives the
    // keyboard on by itself, and a client cannot raise there.
    if (!m_opener || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    bool ours = false;
    for (QWidget *w = QApplication::activeWindow(); w && !ours; w = w->parentWidget())
        ours = w == this;
    if (!ours)
        return;
    QTimer::singleShot(0, m_opener, [opener = m_opener] {
        if (opener && opener->isVisible() && !opener->isMinimized()) {
            opener->raise();
            opener->activateWindow();
        }
    });
}

void TForm_Popup::geometryChangeRequested(const QRect &geometry)
{
    // The place is the whole window's, as the page's screenX and screenY are; our own frame lies
    // inside the window, in its contents margins. The size is the page's own in window.open's
    // request, as the window opens; later requests (moveTo, resizeTo and the rest) give the whole
    // window's, as the page reads it in outerWidth and outerHeight, and a move the size it has.
    QRect wanted = geometry;
    if (m_opening) {
        QSize content = geometry.size();
        if (content.width() <= 0 || content.height() <= 0)
            content = m_browser->size();
        wanted.setSize(content.grownBy(contentsMargins()));
        // window.open with a size alone comes with the place 0,0: the window stays centred where it opened.
        if (geometry.topLeft().isNull())
            wanted.moveCenter(this->geometry().center());
    } else if (wanted.width() <= 0 || wanted.height() <= 0) {
        wanted.setSize(size());
    }
    // Whole and on one screen, caption included, whatever the page asked.
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        wanted.setSize(wanted.size().boundedTo(area.size()));
        wanted.moveLeft(qBound(area.left(), wanted.left(), area.right() + 1 - wanted.width()));
        wanted.moveTop(qBound(area.top(), wanted.top(), area.bottom() + 1 - wanted.height()));
    }
    setGeometry(wanted);
}
