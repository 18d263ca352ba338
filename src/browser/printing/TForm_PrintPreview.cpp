#include "TForm_PrintPreview.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QShortcut>
#include <QSpinBox>
#include <QWheelEvent>
#include <QFileDialog>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfPageRenderer>
#include <QPdfView>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>

#include <utility>

#include "PageDialog.h"
#include "PdfStamp.h"
#include "TForm_PageSetup.h"
#include "TPrintDialog.h"
#include "TPrintServer.h"
#include "ui_TForm_PrintPreview.h"

namespace {

// The paper sizes offered at once; another one the printer or the page setup brings is added.
const QPageSize::PageSizeId OfferedPaper[] = {QPageSize::A4, QPageSize::A3, QPageSize::A5, QPageSize::B5,
                                              QPageSize::Letter, QPageSize::Legal};

// The zoom box: fitting first, then the steps Ctrl+= and Ctrl+- go through.
constexpr qreal FitWidth = -1;
constexpr qreal FitPage = -2;
const qreal ZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

// A browser's own default margins; the page setup changes them.
constexpr qreal DefaultMarginMillimetres = 10;

} // namespace

TForm_PrintPreview::TForm_PrintPreview(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TForm_PrintPreview>())
    , m_layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
               QMarginsF(DefaultMarginMillimetres, DefaultMarginMillimetres, DefaultMarginMillimetres,
                         DefaultMarginMillimetres),
               QPageLayout::Millimeter)
    , m_server(new TPrintServer(this))
    , m_document(new QPdfDocument(this))
    , m_openedAt(QDateTime::currentDateTime())
{
    ui->setupUi(this);
    m_pages = ui->View_Pages;
    m_stack = ui->Stack_Pages;
    m_coming = ui->Label_Coming;
    m_status = ui->Label_Status;
    m_paper = ui->ComboBox_Paper;
    m_orientation = ui->ComboBox_Orientation;
    m_previous = ui->Button_Previous;
    m_pageField = ui->SpinBox_Page;
    m_next = ui->Button_Next;
    m_zoom = ui->ComboBox_Zoom;
    m_headers = ui->CheckBox_Headers;
    m_backgrounds = ui->CheckBox_Backgrounds;
    m_setup = ui->Button_PageSetup;
    m_print = ui->Button_Print;
    m_toFile = ui->Button_ToFile;
    m_close = ui->Button_Close;
    setWindowIcon(QApplication::windowIcon());
    // A long report is read at the size of the screen.
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    m_toFile->hide();
    m_headers->setChecked(CanStampHeaderFooter());
    m_headers->setVisible(CanStampHeaderFooter());
    m_backgrounds->setChecked(false);

    m_docName = QApplication::applicationDisplayName();

    for (QPageSize::PageSizeId id : OfferedPaper)
        m_paper->addItem(QPageSize::name(id), QVariant::fromValue(QPageSize(id)));
    m_orientation->addItem(QStringLiteral("纵向"), int(QPageLayout::Portrait));
    m_orientation->addItem(QStringLiteral("横向"), int(QPageLayout::Landscape));
    m_zoom->addItem(QStringLiteral("适合宽度"), FitWidth);
    m_zoom->addItem(QStringLiteral("适合页面"), FitPage);
    for (qreal step : ZoomSteps)
        m_zoom->addItem(QStringLiteral("%1%").arg(qRound(step * 100)), step);
    showLayoutInControls();

    m_pages->setDocument(m_document);
    m_pages->setPageMode(QPdfView::PageMode::MultiPage);
    m_pages->setZoomMode(QPdfView::ZoomMode::FitInView);
    m_pages->setPageSpacing(12);
    m_pages->viewport()->installEventFilter(this);
    m_pageField->installEventFilter(this);
    showZoomInControls();
    QFont comingFont = m_coming->font();
    comingFont.setPointSizeF(comingFont.pointSizeF() * 1.5);
    m_coming->setFont(comingFont);

    // The view draws a page once its renderer has it; that is when the user sees the page.
    if (auto *renderer = m_pages->findChild<QPdfPageRenderer *>()) {
        connect(renderer, &QPdfPageRenderer::pageRendered, this, [this](int page) {
            if (m_stack->currentWidget() != m_pages)
                return;
            ++m_pagesShown;
            Q_EMIT pageShown(page);
        });
    }
    connect(m_document, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status status) {
        if (status == QPdfDocument::Status::Ready) {
            documentReady();
            pageChanged(0);
            m_status->setText(QStringLiteral("共 %1 页").arg(m_document->pageCount()));
            m_stack->setCurrentWidget(m_pages);
            setBusy(false);
            if (m_printWhenReady) {
                m_printWhenReady = false;
                openPrintDialog();
            }
        } else if (status == QPdfDocument::Status::Error) {
            showFailure(QStringLiteral("无法显示打印预览。"));
        }
    });

    connect(m_paper, &QComboBox::activated, this, &TForm_PrintPreview::paperChosen);
    connect(m_orientation, &QComboBox::activated, this, &TForm_PrintPreview::orientationChosen);
    connect(m_setup, &QPushButton::clicked, this, &TForm_PrintPreview::openPageSetup);
    connect(m_print, &QPushButton::clicked, this, &TForm_PrintPreview::openPrintDialog);
    connect(m_toFile, &QPushButton::clicked, this, &TForm_PrintPreview::chooseFile);
    connect(m_server, &TPrintServer::answered, this, [this](TPrintServer::State state) { serverAnswered(int(state)); });
    // Qt's printer and print dialog ask the server on this thread: never for longer than the guard allows.
    m_server->guardGuiThread();
    connect(m_server, &TPrintServer::guiThreadFreed, this, [this] {
        m_serverDown = true;
        showNotAnswering();
        m_server->ask();
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_previous, &QPushButton::clicked, this, [this] { goToPage(m_pages->pageNavigator()->currentPage() - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { goToPage(m_pages->pageNavigator()->currentPage() + 1); });
    connect(m_pageField, &QSpinBox::valueChanged, this, [this](int value) { goToPage(value - 1); });
    connect(m_pages->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, &TForm_PrintPreview::pageChanged);
    connect(m_zoom, &QComboBox::activated, this, &TForm_PrintPreview::zoomChosen);
    for (QCheckBox *box : {m_headers, m_backgrounds})
        connect(box, &QCheckBox::toggled, this, [this] {
            if (!m_showsDocument)
                Q_EMIT layoutChanged();
        });
    // Where the pages have the keyboard: Home and End go to the first and last page.
    const auto onPages = [this](const QKeySequence &key, auto handler) {
        auto *shortcut = new QShortcut(key, m_pages);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, handler);
    };
    onPages(QKeySequence(Qt::Key_Home), [this] { goToPage(0); });
    onPages(QKeySequence(Qt::Key_End), [this] { goToPage(m_document->pageCount() - 1); });
    // Zoom anywhere in the window, as in browsers.
    const auto zoomKeys = [this](QList<QKeySequence> keys, int steps) {
        // The same key twice on one action makes it ambiguous, and then it does nothing.
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        auto *action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, [this, steps] { zoomBy(steps); });
    };
    zoomKeys({QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus),
              QKeySequence(QKeySequence::ZoomIn)},
             1);
    zoomKeys({QKeySequence(Qt::CTRL | Qt::Key_Minus), QKeySequence(QKeySequence::ZoomOut)}, -1);
    zoomKeys({QKeySequence(Qt::CTRL | Qt::Key_0)}, 0);
    // Enter prints: 打印… is the default button and has the keyboard from the start.
    m_print->setFocus(Qt::OtherFocusReason);

    QSize size(900, 1000);
    if (const QScreen *s = parent ? parent->screen() : QApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size() * 9 / 10);
    resize(size);
    showComing();
    // The default printer's paper, once the server has answered (Qt's printer asks it meanwhile).
    m_server->ask();
}

TForm_PrintPreview::~TForm_PrintPreview()
{
    // The view's renderer works on the document from a thread of its own, and the document reads
    // the buffer: the view goes first, then the document, while the buffer is still there.
    delete m_pages;
    m_pages = nullptr;
    delete m_document;
    m_document = nullptr;
}

void TForm_PrintPreview::setPageRules(const PageRules &rules)
{
    m_rules = rules;
    m_rulesKnown = true;
    if (!m_marginsChosen && rules.hasMargins()) {
        m_layout.setMargins(rules.applied(m_layout.margins(QPageLayout::Millimeter)));
        if (m_printer)
            m_printer->setPageLayout(m_layout);
    }
}

qreal TForm_PrintPreview::firstPageExtraTop() const
{
    if (m_marginsChosen || !m_rules.firstTop)
        return 0;
    return qMax(0.0, *m_rules.firstTop - m_layout.margins(QPageLayout::Millimeter).top());
}

bool TForm_PrintPreview::printsBackgrounds() const { return m_backgrounds->isChecked(); }

bool TForm_PrintPreview::printsHeaderFooter() const
{
    return !m_showsDocument && m_headers->isChecked() && CanStampHeaderFooter();
}

void TForm_PrintPreview::setShowsDocument()
{
    m_showsDocument = true;
    m_coming->setText(QStringLiteral("正在读取 PDF 文档…"));
    // Its pages are what they are: no paper, orientation or margins to choose (the printer's
    // properties still scale it to the paper in the tray).
    for (QWidget *control : std::initializer_list<QWidget *>{m_paper, m_orientation, m_setup, m_headers, m_backgrounds}) {
        control->setToolTip(QStringLiteral("PDF 文档按其自身的页面打印"));
        if (!control->hasFocus())
            control->setEnabled(false);
    }
}

void TForm_PrintPreview::followPaper(const QPageSize &paper)
{
    m_layout.setPageSize(paper);
    if (m_printer)
        m_printer->setPageLayout(m_layout);
    showLayoutInControls();
}

void TForm_PrintPreview::goToPage(int page)
{
    const int count = m_document->status() == QPdfDocument::Status::Ready ? m_document->pageCount() : 0;
    if (count == 0)
        return;
    page = qBound(0, page, count - 1);
    QPdfPageNavigator *navigator = m_pages->pageNavigator();
    navigator->jump(page, QPointF(), navigator->currentZoom());
    pageChanged(page);
}

void TForm_PrintPreview::pageChanged(int page)
{
    const int count = pageCount();
    {
        const QSignalBlocker quiet(m_pageField);
        m_pageField->setRange(count > 0 ? 1 : 0, count);
        m_pageField->setSuffix(QStringLiteral(" 页，共 %1 页").arg(count));
        m_pageField->setValue(count > 0 ? page + 1 : 0);
    }
    m_previous->setEnabled(page > 0);
    m_next->setEnabled(page + 1 < count);
    m_pages->setAccessibleDescription(count > 0 ? QStringLiteral("第 %1 页，共 %2 页").arg(page + 1).arg(count) : QString());
}

void TForm_PrintPreview::zoomChosen(int index)
{
    const qreal zoom = m_zoom->itemData(index).toReal();
    if (zoom == FitWidth) {
        m_pages->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    } else if (zoom == FitPage) {
        m_pages->setZoomMode(QPdfView::ZoomMode::FitInView);
    } else {
        m_pages->setZoomMode(QPdfView::ZoomMode::Custom);
        m_pages->setZoomFactor(zoom);
    }
}

qreal TForm_PrintPreview::effectiveZoom() const
{
    if (m_pages->zoomMode() == QPdfView::ZoomMode::Custom || pageCount() == 0)
        return m_pages->zoomFactor();
    // What fitting gives for the page on screen, in the view's own measure (points at its DPI).
    const QSizeF page = m_document->pagePointSize(m_pages->pageNavigator()->currentPage()) * logicalDpiX() / 72.0;
    const QSize room = m_pages->viewport()->size();
    const qreal width = room.width() / page.width();
    return m_pages->zoomMode() == QPdfView::ZoomMode::FitToWidth ? width : qMin(width, room.height() / page.height());
}

void TForm_PrintPreview::zoomBy(int steps)
{
    qreal zoom = 1.0;
    if (steps != 0) {
        const qreal now = effectiveZoom();
        const auto *begin = std::begin(ZoomSteps);
        const auto *end = std::end(ZoomSteps);
        if (steps > 0) {
            const auto *next = std::upper_bound(begin, end, now + 0.001);
            zoom = next == end ? *(end - 1) : *next;
        } else {
            const auto *next = std::lower_bound(begin, end, now - 0.001);
            zoom = next == begin ? *begin : *(next - 1);
        }
    }
    m_pages->setZoomMode(QPdfView::ZoomMode::Custom);
    m_pages->setZoomFactor(zoom);
    showZoomInControls();
}

void TForm_PrintPreview::showZoomInControls()
{
    qreal data = m_pages->zoomFactor();
    if (m_pages->zoomMode() == QPdfView::ZoomMode::FitToWidth)
        data = FitWidth;
    else if (m_pages->zoomMode() == QPdfView::ZoomMode::FitInView)
        data = FitPage;
    for (int i = 0; i < m_zoom->count(); ++i)
        if (qAbs(m_zoom->itemData(i).toReal() - data) < 0.001)
            m_zoom->setCurrentIndex(i);
}

bool TForm_PrintPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the page field goes to that page; it is not the default button's Enter.
    if (watched == m_pageField && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_pageField->interpretText();
            goToPage(m_pageField->value() - 1);
            m_pageField->selectAll();
            return true;
        }
    }
    // Ctrl+wheel zooms the pages, as in browsers, instead of scrolling them.
    if (watched == m_pages->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            if (const int delta = wheel->angleDelta().y(); delta != 0)
                zoomBy(delta > 0 ? 1 : -1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_PrintPreview::documentReady()
{
    // The engine takes the page's @page size over the paper it was given: the boxes say what prints.
    if (m_document->pageCount() == 0)
        return;
    const QSizeF points = m_document->pagePointSize(0);
    const QSizeF asked = m_documentLayout.fullRectPoints().size();
    if (qAbs(points.width() - asked.width()) < 2 && qAbs(points.height() - asked.height()) < 2)
        return;
    const QPageLayout::Orientation orientation =
        points.width() > points.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    const QSizeF portrait = orientation == QPageLayout::Landscape ? points.transposed() : points;
    const QPageSize paper(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    m_layout.setOrientation(orientation);
    m_layout.setPageSize(paper);
    m_documentLayout = m_layout;
    if (m_printer)
        m_printer->setPageLayout(m_layout);
    m_pageSetsPaper = true;
    showLayoutInControls();
    for (QComboBox *box : {m_paper, m_orientation}) {
        box->setToolTip(QStringLiteral("由网页指定"));
        if (!box->hasFocus())
            box->setEnabled(false);
    }
}

void TForm_PrintPreview::setDocName(const QString &name)
{
    m_docName = name;
    if (m_printer)
        m_printer->setDocName(name);
}

void TForm_PrintPreview::makePrinter()
{
    if (m_printer)
        return;
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setDocName(m_docName);
    // Pages laid out for A4 until now: the default printer's own paper, unless the user chose one.
    const QPageSize paper = m_printer->pageLayout().pageSize();
    if (!m_paperChosen && paper.isValid() && !paper.isEquivalentTo(m_layout.pageSize())) {
        m_layout.setPageSize(paper);
        showLayoutInControls();
        Q_EMIT layoutChanged();
    }
    m_printer->setPageLayout(m_layout);
#ifndef Q_OS_WIN
    // Qt's dialog makes the file name of the document's name, cut at its last dot and taken as a
    // path ("https://host/…" names folders that are not there). Windows' own dialog would take
    // a file name as printing to a file.
    if (!m_fileName.isEmpty()) {
        const bool native = m_printer->outputFormat() == QPrinter::NativeFormat;
        const QString printer = m_printer->printerName();
        m_printer->setOutputFileName(offeredFile());
        // A ".pdf" name makes the printer a PDF writer: it stays the printer it was until the
        // user chooses printing to a file.
        if (native) {
            m_printer->setOutputFormat(QPrinter::NativeFormat);
            m_printer->setPrinterName(printer);
        }
    }
#endif
}

QString TForm_PrintPreview::offeredFile() const
{
    // As Qt's dialog does: the working folder where it is inside the home folder, else the home folder.
    QString home = QDir::homePath();
    if (!home.endsWith(u'/'))
        home += u'/';
    const QString current = QDir::currentPath() + u'/';
    return QDir(current.startsWith(home) ? current : home).filePath(m_fileName);
}

void TForm_PrintPreview::serverAnswered(int state)
{
    if (TPrintServer::State(state) == TPrintServer::State::Answers) {
        if (std::exchange(m_serverDown, false) && !m_dialogWanted && !m_sending)
            m_status->setText(QStringLiteral("共 %1 页").arg(pageCount()));
        makePrinter();
        m_toFile->hide();
        if (m_dialogWanted) {
            m_dialogWanted = false;
            m_status->setText(QStringLiteral("共 %1 页").arg(pageCount()));
            auto *dialog = new TPrintDialog(m_printer.get(), m_server, this);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            // A PDF document is sent as it is: a range could not be cut from a file of it.
            dialog->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies
                               | (m_showsDocument ? QAbstractPrintDialog::PrintDialogOptions()
                                                  : QAbstractPrintDialog::PrintPageRange));
            if (const int pages = pageCount(); pages > 0)
                dialog->setMinMax(1, pages);
            connect(dialog, &QDialog::accepted, this, &TForm_PrintPreview::printAccepted);
            openOver(dialog);
        }
        return;
    }
    if (!m_dialogWanted && !m_serverDown)
        return;
    showNotAnswering();
    m_server->ask();
}

void TForm_PrintPreview::showNotAnswering()
{
    // The window stays live: the user may wait (the server is asked again), save the pages, or close.
    m_status->setText(QStringLiteral("打印服务没有响应。可以等待、打印到文件或关闭。"));
    m_toFile->show();
    m_toFile->setEnabled(!m_pdf.isEmpty());
}

void TForm_PrintPreview::chooseFile()
{
    if (raiseOpenQuestion())
        return;
    auto *dialog = new QFileDialog(this, QStringLiteral("打印到文件"));
    dialog->setObjectName(QStringLiteral("SaveDialog_Print"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilter(QStringLiteral("PDF (*.pdf)"));
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    if (!m_fileName.isEmpty())
        dialog->selectFile(offeredFile());
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &file) {
        m_dialogWanted = false;
        Q_EMIT fileChosen(file);
    });
    openOver(dialog);
}

int TForm_PrintPreview::pageCount() const
{
    return m_document->status() == QPdfDocument::Status::Ready ? m_document->pageCount() : 0;
}

void TForm_PrintPreview::showComing()
{
    setBusy(true);
    m_status->setText(QStringLiteral("正在生成打印预览…"));
    // The first time nothing is there yet; later the old pages stay until the new ones are in.
    if (m_pdf.isEmpty())
        m_stack->setCurrentWidget(m_coming);
}

void TForm_PrintPreview::showDocument(const QByteArray &pdf, const QPageLayout &layout)
{
    m_documentLayout = layout;
    m_pagesShown = 0;
    m_document->close();
    m_buffer.close();
    m_pdf = pdf;
    m_buffer.setData(m_pdf);
    m_buffer.open(QIODevice::ReadOnly);
    m_document->load(&m_buffer);
}

void TForm_PrintPreview::showFailure(const QString &text)
{
    setBusy(false);
    m_sending = false;
    m_printWhenReady = false;
    m_status->setText(text);
    if (m_pdf.isEmpty()) {
        m_coming->setText(text);
        m_stack->setCurrentWidget(m_coming);
    }
}

void TForm_PrintPreview::showSending()
{
    m_sending = true;
    m_status->setText(QStringLiteral("正在发送到打印机…"));
}

void TForm_PrintPreview::setBusy(bool busy)
{
    // Nothing is disabled meanwhile: a disabled control would pass the keyboard on to 关闭, and
    // the next Enter would close the preview. The controls wait for the pages themselves.
    m_busy = busy;
}

void TForm_PrintPreview::showLayoutInControls()
{
    const QPageLayout &layout = m_layout;
    int paper = -1;
    for (int i = 0; i < m_paper->count(); ++i)
        if (m_paper->itemData(i).value<QPageSize>().isEquivalentTo(layout.pageSize()))
            paper = i;
    if (paper < 0) {
        m_paper->addItem(layout.pageSize().name(), QVariant::fromValue(layout.pageSize()));
        paper = m_paper->count() - 1;
    }
    m_paper->setCurrentIndex(paper);
    m_orientation->setCurrentIndex(m_orientation->findData(int(layout.orientation())));
}

void TForm_PrintPreview::paperChosen(int index)
{
    m_paperChosen = true;
    m_layout.setPageSize(m_paper->itemData(index).value<QPageSize>());
    if (m_printer)
        m_printer->setPageLayout(m_layout);
    Q_EMIT layoutChanged();
}

void TForm_PrintPreview::orientationChosen(int index)
{
    m_layout.setOrientation(QPageLayout::Orientation(m_orientation->itemData(index).toInt()));
    if (m_printer)
        m_printer->setPageLayout(m_layout);
    Q_EMIT layoutChanged();
}

void TForm_PrintPreview::openOver(QDialog *dialog)
{
    // One question over the preview at a time; this window is not disabled (that would disable
    // the dialog too), its buttons bring the open question forward instead.
    m_over = dialog;
    // Answered or cancelled, the keyboard comes back here, where the user was: some window
    // managers (xfwm4) give it to another of the program's windows.
    connect(dialog, &QDialog::finished, this, [this] {
        if (isVisible()) {
            raise();
            activateWindow();
        }
    });
    OpenPageDialog(dialog, nullptr);
}

bool TForm_PrintPreview::raiseOpenQuestion()
{
    if (!m_over)
        return false;
    m_over->raise();
    m_over->activateWindow();
    return true;
}

void TForm_PrintPreview::openPageSetup()
{
    if (raiseOpenQuestion())
        return;
    // The program's own: Qt's page setup asks the print server, and applies its choices only
    // when run in a nested loop.
    auto *dialog = new TForm_PageSetup(m_layout, !m_marginsChosen && m_rules.hasMargins(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const QPageLayout chosen = dialog->chosen(m_layout);
        if (dialog->marginsChanged())
            m_marginsChosen = true;
        if (chosen.orientation() == m_layout.orientation() && chosen.margins() == m_layout.margins())
            return;
        m_layout = chosen;
        if (m_printer)
            m_printer->setPageLayout(m_layout);
        showLayoutInControls();
        Q_EMIT layoutChanged();
    });
    openOver(dialog);
}

void TForm_PrintPreview::openPrintDialog()
{
    if (raiseOpenQuestion() || m_sending)
        return;
    // Pressed while the pages are being laid out: the dialog follows once they are in.
    if (m_busy) {
        m_printWhenReady = true;
        return;
    }
    // Qt's dialog asks the print server on this thread: only once it is known to answer.
    m_dialogWanted = true;
    m_status->setText(QStringLiteral("正在连接打印服务…"));
    m_server->ask();
}
