#include "Main_Frm.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QSessionManager>

#include "AppInfo.h"
#include "BuildSettings.h"
#include "FormatDateTime.h"
#include "TEmbeddedWB.h"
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
    , m_skinData(new TSkinData(this))
    , m_timer(new QTimer(this))
{
    ui->setupUi(this);

    m_skinData->setSkinFormtype(TSkinData::sfMainform);
    m_skinData->setSkinControls(TSkinData::xcMainMenu | TSkinData::xcPopupMenu | TSkinData::xcToolbar
                                | TSkinData::xcControlbar | TSkinData::xcProgress | TSkinData::xcButton
                                | TSkinData::xcBitBtn | TSkinData::xcSpeedButton | TSkinData::xcPanel
                                | TSkinData::xcGroupBox | TSkinData::xcTab);
    m_skinData->setActive(true);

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
    // Given before the window is shown, the restored bounds are what the window manager restores
    // it to. Put right only after a restore they lost to marco's own placement, and a state marco
    // reports in passing while it maps the window looked like a restore and unmaximised it.
    setGeometry(RestoredBounds);
    ui->WebBrowser->Navigate2(m_settings.startUrl);
}

void TForm_Main::FormCloseQuery(QObject *, bool &CanClose)
{
    CanClose = ShowMessageBox(ExitPrompt);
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

void TForm_Main::closeEvent(QCloseEvent *event)
{
    bool CanClose = true;
    if (!m_exitConfirmed)
        FormCloseQuery(this, CanClose);
    event->setAccepted(CanClose);
}

void TForm_Main::commitData(QSessionManager &manager)
{
    if (m_exitConfirmed)
        return;
    // Without leave to interact nothing can be asked; the program has nothing of its own to save.
    if (!manager.allowsInteraction())
        return;
    bool CanClose = true;
    FormCloseQuery(this, CanClose);
    manager.release();
    if (CanClose)
        m_exitConfirmed = true;
    else
        manager.cancel();
}

bool TForm_Main::event(QEvent *event)
{
    const bool result = QMainWindow::event(event);
    // The skin frames the window as its native window is made and grows it by the frame, but the
    // restored bounds are the outer ones already.
    if (event->type() == QEvent::WinIdChange && !isVisible()
        && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        resize(RestoredBounds.size());
    return result;
}
