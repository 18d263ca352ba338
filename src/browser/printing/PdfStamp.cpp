#include "PdfStamp.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include "BrowserLog.h"

#ifdef QUORNEL_HEADERS
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#endif

namespace {

#ifdef QUORNEL_HEADERS
constexpr qreal FontPoints = 8;
constexpr qreal SideMillimetres = 10;

// One page of headers and footers per page of the document, of the same size, as a PDF whose text
// Qt's writer keeps as text (fonts embedded, with their Unicode mapping).
QByteArray drawOverlay(const QList<QSizeF> &pages, const HeaderFooter &texts, qreal top, qreal bottom)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("QuornelDemo"));
    QPainter painter;
    const QString date = QLocale(QLocale::Chinese, QLocale::China).toString(texts.printed, QStringLiteral("yyyy/M/d HH:mm"));
    for (int i = 0; i < pages.size(); ++i) {
        writer.setPageLayout(QPageLayout(QPageSize(pages.at(i), QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
        if (i == 0) {
            if (!painter.begin(&writer))
                return {};
            QFont font = painter.font();
            font.setPointSizeF(FontPoints);
            painter.setFont(font);
        } else if (!writer.newPage()) {
            return {};
        }
        const qreal mm = 72 / 25.4;
        const QSizeF page = pages.at(i);
        const qreal side = SideMillimetres * mm;
        const QFontMetricsF metrics(painter.font(), &writer);
        // Each line in the middle of its margin, as far as the margin allows.
        const qreal headerY = qMax(metrics.ascent(), top * mm / 2 + metrics.ascent() / 2);
        const qreal footerY = page.height() - qMax(metrics.descent(), bottom * mm / 2 - metrics.ascent() / 2);
        const qreal width = page.width() - 2 * side;
        const QString pageText = QStringLiteral("第 %1 页，共 %2 页").arg(i + 1).arg(pages.size());
        const qreal pageWidth = metrics.horizontalAdvance(pageText);
        painter.drawText(QPointF(side, headerY), metrics.elidedText(date, Qt::ElideRight, width * 0.3));
        const QString title = metrics.elidedText(texts.title, Qt::ElideRight, width * 0.6);
        painter.drawText(QPointF(side + (width - metrics.horizontalAdvance(title)) / 2 + width * 0.1, headerY), title);
        painter.drawText(QPointF(side, footerY),
                         metrics.elidedText(texts.address, Qt::ElideMiddle, width - pageWidth - 12));
        painter.drawText(QPointF(page.width() - side - pageWidth, footerY), pageText);
    }
    painter.end();
    return out.data();
}
#endif

} // namespace

bool CanStampHeaderFooter()
{
#ifdef QUORNEL_HEADERS
    return true;
#else
    return false;
#endif
}

QByteArray StampHeaderFooter(const QByteArray &pdf, const HeaderFooter &texts, qreal topMillimetres,
                             qreal bottomMillimetres)
{
#ifdef QUORNEL_HEADERS
    try {
        QPDF document;
        document.processMemoryFile("engine.pdf", pdf.constData(), size_t(pdf.size()));
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(document).getAllPages();
        QList<QSizeF> sizes;
        for (QPDFPageObjectHelper &page : pages) {
            const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
            sizes.append(QSizeF(box.urx - box.llx, box.ury - box.lly));
        }
        const QByteArray overlayPdf = drawOverlay(sizes, texts, topMillimetres, bottomMillimetres);
        if (overlayPdf.isEmpty())
            return pdf;
        QPDF overlay;
        overlay.processMemoryFile("overlay.pdf", overlayPdf.constData(), size_t(overlayPdf.size()));
        std::vector<QPDFPageObjectHelper> overlayPages = QPDFPageDocumentHelper(overlay).getAllPages();
        for (size_t i = 0; i < pages.size() && i < overlayPages.size(); ++i) {
            QPDFPageObjectHelper &page = pages[i];
            QPDFObjectHandle form = document.copyForeignObject(overlayPages[i].getFormXObjectForPage());
            QPDFObjectHandle resources = page.getAttribute("/Resources", true);
            if (!resources.isDictionary()) {
                resources = QPDFObjectHandle::newDictionary();
                page.getObjectHandle().replaceKey("/Resources", resources);
            }
            if (!resources.getKey("/XObject").isDictionary())
                resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
            int suffix = 0;
            const std::string name = resources.getUniqueResourceName("/Qhf", suffix);
            const std::string placed = page.placeFormXObject(form, name, page.getMediaBox().getArrayAsRectangle());
            if (placed.empty())
                continue;
            resources.getKey("/XObject").replaceKey(name, form);
            page.addPageContents(QPDFObjectHandle::newStream(&document, "q\n"), true);
            page.addPageContents(QPDFObjectHandle::newStream(&document, "\nQ\n" + placed), false);
        }
        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.write();
        const auto buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception &e) {
        qCWarning(lcBrowser) << "headers and footers not stamped:" << e.what();
        return pdf;
    }
#else
    Q_UNUSED(texts);
    Q_UNUSED(topMillimetres);
    Q_UNUSED(bottomMillimetres);
    return pdf;
#endif
}
