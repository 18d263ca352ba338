/*
 * Puts a server check in front of the two moments when Qt's print dialog would question the print
 * server itself: pressing Print and picking another printer. Each records what is wanted
 * (m_waiting, m_pendingPrinter) and calls ask(); serverAnswered() later finishes it, or shows the
 * note and asks again. The file entry skips the server and goes straight to Qt's handling.
 */
#include "TPrintDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QTabWidget>

#include "TPrintServer.h"

#include <utility>

TPrintDialog::TPrintDialog(QPrinter *printer, TPrintServer *server, QWidget *parent)
    : QPrintDialog(printer, parent)
    , m_server(server)
    , m_note(new QLabel(this))
{
    setObjectName(QStringLiteral("PrintDialog"));
    m_note->setObjectName(QStringLiteral("Label_PrintServer"));
    m_note->setWordWrap(true);
    m_note->hide();
    if (layout())
        layout()->addWidget(m_note);
    // The state travels as an int because the header only forward-declares TPrintServer and cannot
    // name its State.
    connect(m_server, &TPrintServer::answered, this, [this](TPrintServer::State state) { serverAnswered(int(state)); });
    // Qt's dialog asked the server on this thread (another printer picked) and was cut loose.
    connect(m_server, &TPrintServer::guiThreadFreed, this, [this] {
        m_serverDown = true;
        showNotAnswering();
        m_server->ask();
    });
    if (auto *printers = findChild<QComboBox *>(QStringLiteral("printers"))) {
        // Connected before printerPicked, so it runs first: m_waiting is already cleared when
        // printerPicked decides whether to hide the note for the file entry.
        connect(printers, &QComboBox::currentIndexChanged, this, &TPrintDialog::printerChosen);
        printerChosen();
        // Qt's printer widget handles a printer picked by asking the server for it at once: it
        // hears of it from here instead, once the server has answered.
        for (QObject *o = printers->parent(); o && o != this; o = o->parent()) {
            if (o->metaObject()->indexOfMethod("_q_printerChanged(int)") < 0)
                continue;
            // printerPicked is connected only if this succeeds; otherwise Qt's handler is still
            // attached and would take each printer a second time.
            if (QObject::disconnect(printers, SIGNAL(currentIndexChanged(int)), o, SLOT(_q_printerChanged(int)))) {
                m_printerWidget = o;
                connect(printers, &QComboBox::currentIndexChanged, this, &TPrintDialog::printerPicked);
            }
            break;
        }
    }
}

QString TPrintDialog::fileEntryText()
{
    // Looked up in Qt's own translation context, so the text matches the box's entry in the
    // language shown.
    return QCoreApplication::translate("QPrintDialog", "Print to File (PDF)");
}

bool TPrintDialog::toFile() const
{
    const auto *printers = findChild<QComboBox *>(QStringLiteral("printers"));
    return printers && printers->currentText() == fileEntryText();
}

void TPrintDialog::printerChosen()
{
    // The file is the engine's PDF as it is: its pages cannot be turned round.
    if (auto *reverse = findChild<QCheckBox *>(QStringLiteral("reverse"))) {
        if (toFile())
            reverse->setChecked(false);
        reverse->setEnabled(!toFile());
    }
    // Picking the file withdraws a Print still waiting; left set, a late answer would accept the
    // dialog without another press.
    if (toFile() && m_waiting) {
        m_waiting = false;
        m_note->hide();
    }
}

void TPrintDialog::printerPicked(int index)
{
    const auto *printers = findChild<QComboBox *>(QStringLiteral("printers"));
    if (!printers || printers->itemText(index) == fileEntryText()) {
        // A file asks no server.
        m_pendingPrinter = -1;
        if (!m_waiting)
            m_note->hide();
        setPrinterChoicesEnabled(true);
        applyPrinter(index);
        return;
    }
    // A further pick before the answer overwrites this, so only the last one is applied.
    m_pendingPrinter = index;
    // Qt sets these for the printer when it takes it: what was chosen meanwhile would be lost.
    setPrinterChoicesEnabled(false);
    if (!m_note->isVisible()) {
        m_note->setText(QStringLiteral("正在连接打印服务…"));
        m_note->show();
    }
    m_server->ask();
}

void TPrintDialog::setPrinterChoicesEnabled(bool enabled)
{
    if (auto *properties = findChild<QWidget *>(QStringLiteral("properties")))
        properties->setEnabled(enabled);
    if (auto *reverse = findChild<QWidget *>(QStringLiteral("reverse"))) {
        // Climbs from the checkbox to the nearest tab widget, so the whole set of options is
        // switched at once.
        for (QWidget *w = reverse->parentWidget(); w && w != this; w = w->parentWidget()) {
            if (qobject_cast<QTabWidget *>(w)) {
                w->setEnabled(enabled);
                break;
            }
        }
    }
}

void TPrintDialog::applyPrinter(int index)
{
    if (m_printerWidget)
        QMetaObject::invokeMethod(m_printerWidget, "_q_printerChanged", Q_ARG(int, index));
}

void TPrintDialog::accept()
{
    if (toFile()) {
        QPrintDialog::accept();
        return;
    }
    m_waiting = true;
    if (!m_note->isVisible()) {
        m_note->setText(QStringLiteral("正在连接打印服务…"));
        m_note->show();
    }
    m_server->ask();
}

void TPrintDialog::showNotAnswering()
{
    m_note->setText(QStringLiteral("打印服务没有响应。可以继续等待，选择打印到文件，或取消。"));
    m_note->show();
}

void TPrintDialog::serverAnswered(int state)
{
    // Answers can arrive when nothing here waits for one.
    if (!m_waiting && !m_serverDown && m_pendingPrinter < 0)
        return;
    if (TPrintServer::State(state) == TPrintServer::State::Answers) {
        m_serverDown = false;
        m_note->hide();
        if (const int index = std::exchange(m_pendingPrinter, -1); index >= 0) {
            const auto *printers = findChild<QComboBox *>(QStringLiteral("printers"));
            applyPrinter(printers ? printers->currentIndex() : index);
            setPrinterChoicesEnabled(true);
        }
        // After the printer is applied: with entry 3 picked and Print pressed, one answer applies
        // 3, then accepts.
        if (std::exchange(m_waiting, false))
            QPrintDialog::accept();
        return;
    }
    showNotAnswering();
    m_server->ask();
}
