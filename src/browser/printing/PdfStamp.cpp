/*
 * Works on finished PDF bytes with qpdf: one path writes margin texts on the pages, the other puts
 * frame documents where marking links stand. Both turn a page of another PDF into a form XObject,
 * copy it into the main document and hand it to one drawing helper, which registers it in the
 * page's resources and appends the operators that show it. The changed document is then serialised
 * in memory. A qpdf error that reaches the public functions is logged and answered with the input
 * bytes, as is a build without QUORNEL_HEADERS.
 */
#include "PdfStamp.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <functional>

#include "BrowserLog.h"

#ifdef QUORNEL_HEADERS
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <map>
#include <memory>
#include <sstream>
#endif

namespace {

#ifdef QUORNEL_HEADERS
constexpr qreal FontPoints = 8;
constexpr qreal SideMillimetres = 10;

// One page of headers and footers per page of the document, of the same size, as a PDF whose text
// Qt's writer keeps as text (fonts embedded, with their Unicode mapping).
QByteArray drawOverlay(const QList<QSizeF> &pages, const HeaderFooter &texts, qreal top, qreal bottom)
{
    // Declared in the order buffer, writer, painter, so that an early return destroys them in
    // reverse and the painter goes before the device it draws on.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    // At 72 dots per inch one device unit is one PDF point, so page sizes in points serve directly
    // as drawing coordinates.
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("QuornelDemo"));
    QPainter painter;
    const QString date = QLocale(QLocale::Chinese, QLocale::China).toString(texts.printed, QStringLiteral("yyyy/M/d HH:mm"));
    for (int i = 0; i < pages.size(); ++i) {
        // A layout applies to the page that is started next, so it is set before begin() or
        // newPage(). With no margins, the origin is the corner of the paper.
        writer.setPageLayout(QPageLayout(QPageSize(pages.at(i), QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
        // begin() itself opens the first page; only the later ones need newPage(). With an empty
        // page list nothing is begun and the result is empty, which the caller takes as a failure.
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
        // With a 10 mm margin (28.3 points) and an ascent of 8, the header's baseline is 14.2 + 4
        // = 18.2 below the top edge and the footer's 14.2 - 4 = 10.2 above the bottom one. The
        // qMax terms keep the letters on the paper when a margin is very small or zero.
        const qreal footerY = page.height() - qMax(metrics.descent(), bottom * mm / 2 - metrics.ascent() / 2);
        const qreal width = page.width() - 2 * side;
        const QString pageText = QStringLiteral("第 %1 页，共 %2 页").arg(i + 1).arg(pages.size());
        // Measured before the address is drawn, because the address gets only the width this text
        // leaves, less a gap of 12 points.
        const qreal pageWidth = metrics.horizontalAdvance(pageText);
        painter.drawText(QPointF(side, headerY), metrics.elidedText(date, Qt::ElideRight, width * 0.3));
        const QString title = metrics.elidedText(texts.title, Qt::ElideRight, width * 0.6);
        // The title is centred and then moved right by a tenth, to clear the date. For a width of
        // 500 the date takes at most 150 and the title at most 300, which then starts at (500 -
        // 300) / 2 + 50 = 150.
        painter.drawText(QPointF(side + (width - metrics.horizontalAdvance(title)) / 2 + width * 0.1, headerY), title);
        painter.drawText(QPointF(side, footerY),
                         metrics.elidedText(texts.address, Qt::ElideMiddle, width - pageWidth - 12));
        painter.drawText(QPointF(page.width() - side - pageWidth, footerY), pageText);
    }
    // The writer completes the PDF only when painting ends, so this comes before the buffer is
    // read.
    painter.end();
    return out.data();
}

// Draws `form` on `page` as `content` says, over what the page has (its own content kept apart in q/Q).
bool drawOver(QPDF &document, QPDFPageObjectHelper &page, QPDFObjectHandle form, const char *prefix,
              const std::function<std::string(const std::string &name)> &content)
{
    // The `true` asks for a copy of the page's own where the dictionary is inherited or shared,
    // since an entry is added below.
    QPDFObjectHandle resources = page.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        page.getObjectHandle().replaceKey("/Resources", resources);
    }
    if (!resources.getKey("/XObject").isDictionary())
        resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
    int suffix = 0;
    // Tries the prefix with 0, 1 and so on until the page's resources have no such name, so
    // several frames on one page get different names.
    const std::string name = resources.getUniqueResourceName(prefix, suffix);
    // The operators are made before the page's content is touched: an empty result leaves that
    // content as it was.
    const std::string drawn = content(name);
    if (drawn.empty())
        return false;
    resources.getKey("/XObject").replaceKey(name, form);
    // `true` puts the stream in front of the page's content, `false` behind it. The closing Q ends
    // the page's own transforms and clips, so `drawn` can count on the default coordinates. A
    // second call on the same page wraps the first one's output too, and the pairs stay balanced.
    page.addPageContents(QPDFObjectHandle::newStream(&document, "q\n"), true);
    page.addPageContents(QPDFObjectHandle::newStream(&document, "\nQ\n" + drawn), false);
    return true;
}

// The buffer exists only after write(), and its bytes are copied into the result because it is
// released on return.
QByteArray written(QPDF &document)
{
    QPDFWriter writer(document);
    writer.setOutputMemory();
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}
#endif

} // namespace

// Settled at compile time, so the answer is the same for the whole run; the preview hides its
// header checkbox by it.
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
        // qpdf reads from these bytes without copying them, so `pdf` has to stay unchanged until
        // the result is written.
        document.processMemoryFile("engine.pdf", pdf.constData(), size_t(pdf.size()));
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(document).getAllPages();
        QList<QSizeF> sizes;
        for (QPDFPageObjectHelper &page : pages) {
            // A media box need not start at 0,0, so the size comes from the differences: a box
            // from 10,10 to 605,852 gives 595 by 842.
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
            // Page i of the overlay was drawn for page i of the document. The copied form may
            // still take its stream data from `overlay` while writing, so `overlay` has to live
            // until written() is done.
            QPDFObjectHandle form = document.copyForeignObject(overlayPages[i].getFormXObjectForPage());
            // The form is placed into the page's real box, which also puts it right where that box
            // does not start at 0,0.
            const QPDFObjectHandle::Rectangle box = pages[i].getMediaBox().getArrayAsRectangle();
            drawOver(document, pages[i], form, "/Qhf",
                     [&](const std::string &name) { return pages[i].placeFormXObject(form, name, box); });
        }
        return written(document);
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

QByteArray PlaceFramePdfs(const QByteArray &pdf, const QString &mark, const QList<QByteArray> &frames)
{
#ifdef QUORNEL_HEADERS
    try {
        QPDF document;
        document.processMemoryFile("engine.pdf", pdf.constData(), size_t(pdf.size()));
        // The frames' documents are read as the result is written: they stay until then.
        std::vector<std::unique_ptr<QPDF>> sources;
        std::map<int, QPDFObjectHandle> forms;
        // How much of each frame's page the pages before have shown (a box split by a page break).
        std::map<int, double> shown;
        const std::string prefix = mark.toStdString();
        // Gives frame n's first page as a form of `document`, or null when n is out of range, the
        // bytes are empty or they cannot be read. The answer is remembered, null included, so a
        // frame split over several pages is parsed once and a broken one warns once. The inner
        // catch keeps one bad frame from stopping the others.
        auto formOf = [&](int n) -> QPDFObjectHandle {
            if (const auto found = forms.find(n); found != forms.end())
                return found->second;
            QPDFObjectHandle form = QPDFObjectHandle::newNull();
            if (n >= 0 && n < frames.size() && !frames.at(n).isEmpty()) {
                try {
                    auto source = std::make_unique<QPDF>();
                    source->processMemoryFile("frame.pdf", frames.at(n).constData(), size_t(frames.at(n).size()));
                    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*source).getAllPages();
                    if (!pages.empty())
                        form = document.copyForeignObject(pages.front().getFormXObjectForPage());
                    sources.push_back(std::move(source));
                } catch (const std::exception &e) {
                    qCWarning(lcBrowser) << "a frame's PDF could not be read:" << e.what();
                }
            }
            forms[n] = form;
            return form;
        };
        // Pages are taken in document order, which `shown` relies on: a frame's later parts
        // continue from what the earlier ones used up.
        for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(document).getAllPages()) {
            QPDFObjectHandle annotations = page.getObjectHandle().getKey("/Annots");
            if (!annotations.isArray())
                continue;
            std::vector<QPDFObjectHandle> kept;
            bool marked = false;
            for (QPDFObjectHandle &annotation : annotations.getArrayAsVector()) {
                // Types are checked before keys are read, so an annotation without a usable action
                // counts as an ordinary one and is kept.
                QPDFObjectHandle action = annotation.isDictionary() ? annotation.getKey("/A") : QPDFObjectHandle::newNull();
                QPDFObjectHandle uri = action.isDictionary() ? action.getKey("/URI") : QPDFObjectHandle::newNull();
                if (!uri.isString() || uri.getStringValue().compare(0, prefix.size(), prefix) != 0) {
                    kept.push_back(annotation);
                    continue;
                }
                marked = true;
                // What follows the mark is the index: the mark with "3" behind it asks for
                // frames.at(3).
                const int n = QByteArray::fromStdString(uri.getStringValue().substr(prefix.size())).toInt();
                QPDFObjectHandle form = formOf(n);
                // From here on a `continue` skips only the drawing; the annotation is not in
                // `kept`, so the link goes all the same.
                if (!form.isStream() || !annotation.getKey("/Rect").isRectangle())
                    continue;
                const QPDFObjectHandle::Rectangle box = annotation.getKey("/Rect").getArrayAsRectangle();
                const QPDFObjectHandle::Rectangle bounds = form.getDict().getKey("/BBox").getArrayAsRectangle();
                const double width = box.urx - box.llx;
                const double formWidth = bounds.urx - bounds.llx;
                if (width <= 0 || formWidth <= 0)
                    continue;
                // The page's top at the box's top, its width the box's; what comes below the box is cut off.
                const double height = (bounds.ury - bounds.lly) * width / formWidth;
                // A form of 600 by 800 in a box 300 wide becomes 400 high. If the first box is 200
                // high with its top at 700, the form spans 300 to 700 and its upper half shows. If
                // the next page's box has its top at 800, the form's top is 800 + 200 = 1000, it
                // spans 600 to 1000, and the clip from 600 to 800 shows the lower half.
                const double top = box.ury + shown[n];
                // Added after `top` is computed, so that a box counts only for the parts that
                // follow it.
                shown[n] += box.ury - box.lly;
                const QPDFObjectHandle::Rectangle target(box.llx, top - height, box.urx, top);
                drawOver(document, page, form, "/Qfr", [&](const std::string &name) -> std::string {
                    // The last two flags allow shrinking and enlarging, so a narrow frame page is
                    // also brought to the box's width. The target has the form's proportions, so
                    // nothing is distorted.
                    const std::string placed = page.placeFormXObject(form, name, target, false, true, true);
                    if (placed.empty())
                        return {};
                    std::ostringstream clip;
                    // PDF numbers need a point as decimal sign and no grouping; another global C++
                    // locale could write 12.5 as "12,5".
                    clip.imbue(std::locale::classic());
                    const auto rect = [&] {
                        clip << box.llx << ' ' << box.lly << ' ' << width << ' ' << (box.ury - box.lly) << " re ";
                    };
                    // On white, as a PDF page is; the white is the box's alone: the document
                    // starts from the default state (black), as on a page of its own.
                    clip << "q 1 g ";
                    rect();
                    // The first Q drops the white fill colour; the new q encloses the clip, which
                    // the Q after the form ends again.
                    clip << "f Q q ";
                    rect();
                    clip << "W n\n" << placed << "Q\n";
                    return clip.str();
                });
            }
            // A page without marking links keeps its annotation array as it is.
            if (!marked)
                continue;
            if (kept.empty())
                page.getObjectHandle().removeKey("/Annots");
            else
                page.getObjectHandle().replaceKey("/Annots", QPDFObjectHandle::newArray(kept));
        }
        return written(document);
    } catch (const std::exception &e) {
        qCWarning(lcBrowser) << "the frames' PDF documents not placed:" << e.what();
        return pdf;
    }
#else
    Q_UNUSED(mark);
    Q_UNUSED(frames);
    return pdf;
#endif
}
