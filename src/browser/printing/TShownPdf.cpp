/*
 * Gets PDF documents out of a web page by running scripts in it, which leave base64 data URLs in
 * window variables, and by polling those variables. For the page's own document, fetch() starts
 * the script, poll() asks for its result and finish() reports it. For PDFs in frames,
 * framesOutScript() swaps the frames for boxes and starts the reads, readFrames() and pollFrames()
 * wait for them, and framesBackScript() undoes the swap. Polling looks in the application world,
 * so the caller has to run framesOutScript() there too.
 */
#include "TShownPdf.h"

#include <QRandomGenerator>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {

// Polled this often, this many times: a report of some megabytes comes from the engine's cache.
constexpr int PollMs = 100;
// 600 polls of 100 ms make about a minute, plus the time the answers themselves take.
constexpr int MostPolls = 600;

// runJavaScript() does not wait for a promise, so the script returns at once and the variable
// tells the state: null while the read runs, then a data URL, or "error:" and the message. Setting
// null first drops what an earlier fetch left.
const char FetchScript[] = R"JS((() => {
  window.__quornelPdf = null;
  fetch(location.href, {credentials: 'include'})
    .then(r => { if (!r.ok) throw new Error('HTTP ' + r.status); return r.blob(); })
    .then(b => new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result);
      reader.onerror = () => reject(reader.error);
      reader.readAsDataURL(b);
    }))
    .then(url => { window.__quornelPdf = url; }, e => { window.__quornelPdf = 'error:' + e.message; });
  return true;
})())JS";

// Frames read this long at most: the print waits for them.
constexpr int FrameReadMs = 10000;
// 10000 / 100 + 50 gives 150 polls, about 15 s: the page's own 10 s limit runs out first, and its
// result still has time to be picked up.
constexpr int MostFramePolls = FrameReadMs / PollMs + 50;

// %1: the mark, %2: whether to fetch the frames' documents, %3: how long a fetch may take.
const char FramesOut[] = R"JS((() => {
  const mark = '%1', read = %2, readMs = %3;
  const isPdf = (e) => {
    if ((e.type || '').toLowerCase() === 'application/pdf') return true;
    try { return e.contentDocument && e.contentDocument.contentType === 'application/pdf'; } catch (x) { return false; }
  };
  const sourceOf = (e) => {
    try { if (e.contentDocument && e.contentDocument.URL) return e.contentDocument.URL; } catch (x) {}
    return e.src || e.data || '';
  };
  const name = (stand, source) => {
    stand.style.border = '1px solid #888';
    stand.firstChild.style.cssText += '; padding: 8px; font: 12px sans-serif; color: #000; text-decoration: none';
    stand.firstChild.textContent = 'PDF: ' + decodeURIComponent(source.split('/').pop() || source);
  };
  const out = [];
  const reads = [];
  for (const e of document.querySelectorAll('iframe, frame, embed, object')) {
    if (!isPdf(e)) continue;
    const box = e.getBoundingClientRect();
    const style = getComputedStyle(e);
    const source = sourceOf(e);
    const stand = document.createElement('div');
    stand.style.cssText = 'box-sizing: border-box; display: ' + (style.display === 'inline' ? 'inline-block' : style.display)
      + '; width: ' + box.width + 'px; height: ' + box.height + 'px; overflow: hidden; break-inside: avoid;'
      + ' background: #fff; vertical-align: ' + style.verticalAlign;
    const link = document.createElement('a');
    link.href = mark + out.length;
    link.style.cssText = 'display: block; box-sizing: border-box; width: 100%; height: 100%; overflow: hidden';
    stand.appendChild(link);
    e.replaceWith(stand);
    out.push([stand, e]);
    if (!read) {
      name(stand, source);
      continue;
    }
    const stop = new AbortController();
    const timer = setTimeout(() => stop.abort(), readMs);
    reads.push(fetch(source, {credentials: 'include', signal: stop.signal})
      .then(r => { if (!r.ok) throw new Error('HTTP ' + r.status); return r.blob(); })
      .then(b => new Promise((resolve, reject) => {
        const reader = new FileReader();
        reader.onload = () => resolve(reader.result);
        reader.onerror = () => reject(reader.error);
        reader.readAsDataURL(b);
      }))
      .then(url => url, () => { name(stand, source); return ''; })
      .finally(() => clearTimeout(timer)));
  }
  window.__quornelPdfFrames = out;
  window.__quornelFramePdfs = null;
  if (read)
    Promise.all(reads).then(pdfs => { window.__quornelFramePdfs = {mark, pdfs}; });
  return out.length;
})())JS";

// Puts the very elements taken out back in their places; with nothing set aside, the empty list
// makes it do nothing.
const char FramesBack[] = R"JS((() => {
  for (const [stand, e] of window.__quornelPdfFrames || []) stand.replaceWith(e);
  delete window.__quornelPdfFrames;
})())JS";

} // namespace

QString TShownPdf::framesOutScript(const QString &mark, bool read)
{
    // The first arg() fills %1 and %2 together, the second %3. The "100%;" in the script's styles
    // stays as it is because no digit follows the percent sign.
    return QString::fromUtf8(FramesOut).arg(mark, read ? QStringLiteral("true") : QStringLiteral("false")).arg(FrameReadMs);
}

QString TShownPdf::newFrameMark()
{
    // Sixteen hex digits, padded with zeros: 255 becomes 00000000000000ff. The closing slash lets
    // the script append the frame's number, so the third frame's link ends in "/2".
    return QStringLiteral("https://quornel-frame.invalid/%1/").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}
QString TShownPdf::framesBackScript() { return QString::fromUtf8(FramesBack); }

TShownPdf::TShownPdf(QWebEnginePage *page, QObject *parent)
    : QObject(parent)
    , m_page(page)
{
    m_poll.setInterval(PollMs);
    // Single shot: the next question goes out only after the last one was answered, so a slow page
    // does not pile them up.
    m_poll.setSingleShot(true);
    connect(&m_poll, &QTimer::timeout, this, &TShownPdf::poll);
    m_framesPoll.setInterval(PollMs);
    m_framesPoll.setSingleShot(true);
    connect(&m_framesPoll, &QTimer::timeout, this, &TShownPdf::pollFrames);
}

QString TShownPdf::isPdfScript() { return QStringLiteral("document.contentType === 'application/pdf'"); }

void TShownPdf::fetch()
{
    // A call during a running fetch is dropped; the done() on its way serves both.
    if (m_running || !m_page)
        return;
    m_running = true;
    m_polls = 0;
    m_page->runJavaScript(QString::fromUtf8(FetchScript), QWebEngineScript::ApplicationWorld);
    m_poll.start();
}

void TShownPdf::poll()
{
    if (!m_page)
        return finish({}, QStringLiteral("页面已关闭。"));
    // The answer comes later and may find this object gone.
    QPointer<TShownPdf> self(this);
    m_page->runJavaScript(QStringLiteral("window.__quornelPdf"), QWebEngineScript::ApplicationWorld,
                          [self](const QVariant &result) {
                              if (!self || !self->m_running)
                                  return;
                              const QString text = result.toString();
                              if (text.startsWith(QLatin1String("data:"))) {
                                  // The base64 text starts after the comma:
                                  // "data:application/pdf;base64,JVBERi0x" decodes to "%PDF-1".
                                  const qsizetype comma = text.indexOf(u',');
                                  return self->finish(QByteArray::fromBase64(text.mid(comma + 1).toLatin1()), {});
                              }
                              // Cuts off the six characters of "error:", so "error:HTTP 404" is
                              // reported as "HTTP 404".
                              if (text.startsWith(QLatin1String("error:")))
                                  return self->finish({}, text.mid(6));
                              // Reached while the variable is still null, which arrives as an
                              // empty string.
                              if (++self->m_polls >= MostPolls)
                                  return self->finish({}, QStringLiteral("读取超时。"));
                              self->m_poll.start();
                          });
}

void TShownPdf::finish(const QByteArray &pdf, const QString &error)
{
    // Cleared, and the variable's deletion sent, before done() goes out: a slot may call fetch()
    // again at once without losing the new result.
    m_running = false;
    if (m_page)
        m_page->runJavaScript(QStringLiteral("delete window.__quornelPdf"), QWebEngineScript::ApplicationWorld);
    // The error is empty only for data that starts with "%PDF". Anything else, such as a sign-in
    // page served in its place, is passed on with an error, so receivers must look at the error
    // first.
    Q_EMIT done(pdf, pdf.startsWith("%PDF") || !error.isEmpty() ? error : QStringLiteral("不是 PDF 文档。"));
}

void TShownPdf::readFrames(const QString &mark)
{
    // A mark that is set means a read is awaited; replacing it makes late answers for the earlier
    // mark fall away.
    m_frameMark = mark;
    m_framePolls = 0;
    m_framesPoll.start();
}

void TShownPdf::pollFrames()
{
    if (!m_page || m_frameMark.isEmpty())
        return;
    QPointer<TShownPdf> self(this);
    // The mark is compared in the page as well, so documents left there by an earlier print are
    // not taken for this one's.
    const QString script = QStringLiteral("(() => { const f = window.__quornelFramePdfs;"
                                          " return f && f.mark === '%1' ? f.pdfs : null; })()")
                               .arg(m_frameMark);
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [self, mark = m_frameMark](const QVariant &result) {
        if (!self || mark != self->m_frameMark)
            return;
        // An array arrives as a list, even an empty one; null, meaning not ready yet, does not.
        if (result.typeId() == QMetaType::QVariantList) {
            QList<QByteArray> pdfs;
            for (const QVariant &url : result.toList()) {
                const QString text = url.toString();
                const QByteArray pdf = QByteArray::fromBase64(text.mid(text.indexOf(u',') + 1).toLatin1());
                // An unreadable frame keeps its place as an empty entry, since the index is the
                // number in the frame's link: if frame 0 fails and frame 1 is read, the list is
                // {empty, document}.
                pdfs.append(text.startsWith(QLatin1String("data:")) && pdf.startsWith("%PDF") ? pdf : QByteArray());
            }
            // Cleared before the signal, so that a slot can start the next readFrames() and keep
            // its new mark.
            self->m_frameMark.clear();
            self->m_page->runJavaScript(QStringLiteral("delete window.__quornelFramePdfs"), QWebEngineScript::ApplicationWorld);
            Q_EMIT self->framesRead(pdfs);
            return;
        }
        // The page's fetches give up by themselves; this only covers a page that never answers.
        if (++self->m_framePolls >= MostFramePolls) {
            // Giving up sends an empty list, the same as for a page without PDF frames, not one
            // empty entry per frame.
            self->m_frameMark.clear();
            Q_EMIT self->framesRead({});
            return;
        }
        self->m_framesPoll.start();
    });
}
