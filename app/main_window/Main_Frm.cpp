#include "Main_Frm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QScreen>
#include <QSessionManager>
#include <QWindow>

#include "AppInfo.h"
#include "AppLog.h"
#include "BuildSettings.h"
#include "FormatDateTime.h"
#include "ScreenFit.h"
#include "TEmbeddedWB.h"
#include "TOpenDialogs.h"
#include "TPageHold.h"
#include "TSkinData.h"
#include "TStatusBar.h"
#include "Unit_MessageBox.h"
#include "ui_Main_Frm.h"

namespace {

constexpr int ClockPanel = 4;
// Ticks aim this far past a whole second, so timer jitter never lands a tick on the wrong side of it.
constexpr int TickPhaseMs = 30;

} // namespace

TForm_Main::Settings TForm_Main::Settings::fromBuild()
{
    return {
        StartUrl(BuildStartHost()),
        QString::fromUtf16(QUORNEL_MAKER_NAME),
        QString::fromUtf16(QUORNEL_MAKER_WEB),
        ContactLine(QString::fromUtf16(QUORNEL_MAKER_EMAIL), QString::fromUtf16(QUORNEL_MAKER_QQ),
                    QString::fromUtf16(QUORNEL_MAKER_PHONE)),
    };
}

QString TForm_Main::ContactLine(const QString &email, const QString &qq, const QString &phone)
{
    const QChar ideographicSpace(0x3000);
    return u"E_Mail：" + email + ideographicSpace + u"QQ：" + qq + ideographicSpace + u"电话：" + phone;
}

TForm_Main::TForm_Main(const Settings &settings, QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TForm_Main>())
    , m_settings(settings)
    , m_openDialogs(new TOpenDialogs(this))
    , m_skinData(new TSkinData(this))
    , m_timer(new QTimer(this))
{
    ui->setupUi(this);

    m_skinData->setSkinControls(TSkinData::xcMainMenu | TSkinData::xcPopupMenu | TSkinData::xcToolbar
                                | TSkinData::xcControlbar | TSkinData::xcProgress | TSkinData::xcButton
                                | TSkinData::xcBitBtn | TSkinData::xcSpeedButton | TSkinData::xcPanel
                                | TSkinData::xcGroupBox | TSkinData::xcTab);

    ui->StatusBar_Main->setPanels({
        {0, Qt::AlignLeft, QString()},
        {100, Qt::AlignHCenter, m_settings.makerName},
        {220, Qt::AlignHCenter, m_settings.makerWeb},
        {500, Qt::AlignHCenter, m_settings.contactLine},
        {50, Qt::AlignLeft, QString()},
    });

    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TForm_Main::Timer_MainTimer);
    m_timer->start();

    fitToScreen(true);

    // The session manager's query before log-off or shut-down asks this window whether it may close.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TForm_Main::commitData);

    FormCreate();
}

TForm_Main::~TForm_Main() = default;

TEmbeddedWB *TForm_Main::WebBrowser() const { return ui->WebBrowser; }
TStatusBar *TForm_Main::StatusBar_Main() const { return ui->StatusBar_Main; }

void TForm_Main::FormCreate()
{
    setWindowTitle(AppTitle);
    m_skinData->setActive(true);
    // The bounds a restore gives the window, set before it is shown (see TRestoredBounds).
    m_restoredBounds.apply();
    ui->WebBrowser->Navigate2(m_settings.startUrl);
    // The keyboard starts in the page (F5 on an error page, a screen reader's first Tab), and the
    // window gives it back to the page whenever it is active again after a dialog over it.
    ui->WebBrowser->setFocus(Qt::OtherFocusReason);
}

void TForm_Main::FormCloseQuery(QObject *, bool &CanClose)
{
    CanClose = ShowMessageBox(ExitPrompt, m_openDialogs, TOpenDialogs::Kind::ExitQuestion);
    if (!CanClose)
        qCDebug(lcApp) << "closing refused: the user answered Cancel to the exit question";
}

void TForm_Main::Timer_MainTimer()
{
    const QDateTime now = QDateTime::currentDateTime();
    ui->StatusBar_Main->setPanelText(ClockPanel, FormatDateTime(ClockFormat, now));
    scheduleNextTick(now);
}

void TForm_Main::scheduleNextTick(const QDateTime &now)
{
    // Re-aim at just past the next whole second; a plain 1000 ms repeat drifts and then skips.
    const int intoSecond = now.time().msec();
    m_timer->setInterval(1000 - intoSecond + TickPhaseMs);
}

bool TForm_Main::askToClose()
{
    // Whatever the pages do meanwhile, nothing of theirs comes up over the question: the owner
    // knows it as the exit question while it is open.
    bool CanClose = true;
    FormCloseQuery(this, CanClose);
    return CanClose;
}

void TForm_Main::closeEvent(QCloseEvent *event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    // The answer may come from elsewhere while the question is open (endWithoutAsking).
    if (!m_exitConfirmed && askToClose())
        m_exitConfirmed = true;
    event->setAccepted(m_exitConfirmed);
    if (!m_exitConfirmed || m_closed)
        return;
    m_closed = true;
    closeEverythingElse();
    Q_EMIT closed();
}

void TForm_Main::comeForward()
{
    if (m_closed)
        return;
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    // The question, when it is open, stays over the window and keeps the keyboard.
    if (QDialog *question = m_openDialogs->question(); question && question->isVisible()) {
        question->raise();
        question->activateWindow();
    }
}

void TForm_Main::endWithoutAsking()
{
    if (m_closed)
        return;
    m_exitConfirmed = true;
    auto *exitQuestion = qobject_cast<TForm_MessageBox *>(m_openDialogs->exitQuestion());
    if (exitQuestion && exitQuestion->isVisible()) {
        // Whoever waits on this question further down the stack goes on as after OK; the
        // session manager's query does not close the window itself.
        exitQuestion->setModalResult(mrOk);
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    close();
}

void TForm_Main::closeEverythingElse()
{
    m_closingHold = std::make_unique<TPageHold>(m_openDialogs);
    ui->WebBrowser->endBrowsing();
    // Popups, the downloads window and every dialog still open: a dialog a page waits on ends as
    // cancelled.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible())
            window->close();
}

void TForm_Main::commitData(QSessionManager &manager)
{
    if (m_exitConfirmed)
        return;
    // Without leave to interact nothing can be asked; the program has nothing of its own to save.
    if (!manager.allowsInteraction())
        return;
    const bool CanClose = askToClose();
    manager.release();
    if (CanClose)
        m_exitConfirmed = true;
    else
        manager.cancel();
}

void TForm_Main::showEvent(QShowEvent *event)
{
    // Moved to another screen, or its screen went away: the other screen's room counts now.
    if (QWindow *window = windowHandle())
        connect(window, &QWindow::screenChanged, this, &TForm_Main::movedToScreen, Qt::UniqueConnection);
    // The skin's frame has been added by now; the window manager keeps these bounds for a restore.
    if (!event->spontaneous())
        fitToScreen(true);
    QMainWindow::showEvent(event);
}

bool TForm_Main::event(QEvent *event)
{
    const bool result = QMainWindow::event(event);
    m_restoredBounds.handle(event);
    return result;
}

void TForm_Main::movedToScreen()
{
    fitToScreen(false);
}

void TForm_Main::fitToScreen(bool unmapped)
{
    QScreen *current = screen();
    if (!current)
        return;
    watchScreen(current);
    const QRect area = current->availableGeometry();
    setMinimumSize(FitMinimumSize(MinimumOuterSize, area.size()));
    // Before it is on screen, a window opening maximised still has the bounds it goes back to.
    if (unmapped || !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
        const QRect fitted = FitBounds(geometry(), area);
        if (fitted != geometry())
            setGeometry(fitted);
    }
}

void TForm_Main::watchScreen(QScreen *screen)
{
    if (m_watchedScreen == screen)
        return;
    if (m_watchedScreen)
        disconnect(m_watchedScreen, nullptr, this, nullptr);
    m_watchedScreen = screen;
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { fitToScreen(false); });
}
