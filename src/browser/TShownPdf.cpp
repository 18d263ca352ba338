/*
 * Gets the bytes of the PDF a page shows by running JavaScript in that page and polling for its
 * result. fetch() starts a script that requests the page's own address again and leaves a data URL
 * or an error text in a window variable. poll() reads that variable on a timer until it is filled
 * or the polls run out, and finish() deletes it and emits done(). These scripts all run in
 * ApplicationWorld, because a variable set in one script world cannot be seen from another.
 */
#include "TShownPdf.h"

#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {

// Polled this often, this many times: a report of some megabytes comes from the engine's cache.
constexpr int PollMs = 100;
// 600 polls of 100 ms give about a minute, plus the time the engine takes to answer each one.
constexpr int MostPolls = 600;

// runJavaScript() does not wait for a promise, so the outcome is parked in a variable. It starts
// as null, so an earlier result is not taken for this one.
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

// An inline frame becomes inline-block, because width and height have no effect on an inline div.
// The pairs of box and frame stay in the window variable for the script that puts them back.
const char FramesOut[] = R"JS((() => {
  const isPdf = (e) => {
    if ((e.type || '').toLowerCase() === 'application/pdf') return true;
    try { return e.contentDocument && e.contentDocument.contentType === 'application/pdf'; } catch (x) { return false; }
  };
  const out = [];
  for (const e of document.querySelectorAll('iframe, frame, embed, object')) {
    if (!isPdf(e)) continue;
    const box = e.getBoundingClientRect();
    const style = getComputedStyle(e);
    const stand = document.createElement('div');
    stand.style.cssText = 'box-sizing: border-box; display: ' + (style.display === 'inline' ? 'inline-block' : style.display)
      + '; width: ' + box.width + 'px; height: ' + box.height + 'px; border: 1px solid #888;'
      + ' font: 12px sans-serif; padding: 8px; overflow: hidden; vertical-align: ' + style.verticalAlign;
    const src = e.src || e.data || '';
    stand.textContent = 'PDF: ' + decodeURIComponent(src.split('/').pop() || src);
    e.replaceWith(stand);
    out.push([stand, e]);
  }
  window.__quornelPdfFrames = out;
  return out.length;
})())JS";

// Must run in the same script world as the script above, whose variable it reads; without that
// variable it swaps nothing.
const char FramesBack[] = R"JS((() => {
  for (const [stand, e] of window.__quornelPdfFrames || []) stand.replaceWith(e);
  delete window.__quornelPdfFrames;
})())JS";

} // namespace

QString TShownPdf::framesOutScript() { return QString::fromUtf8(FramesOut); }
QString TShownPdf::framesBackScript() { return QString::fromUtf8(FramesBack); }

TShownPdf::TShownPdf(QWebEnginePage *page, QObject *parent)
    : QObject(parent)
    , m_page(page)
{
    m_poll.setInterval(PollMs);
    // Single shot: the next poll is armed only after the engine has answered the last, so slow
    // answers never overlap.
    m_poll.setSingleShot(true);
    connect(&m_poll, &QTimer::timeout, this, &TShownPdf::poll);
}

QString TShownPdf::isPdfScript() { return QStringLiteral("document.contentType === 'application/pdf'"); }

void TShownPdf::fetch()
{
    // A call during a running fetch starts nothing; the done() of that fetch serves both.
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
    QPointer<TShownPdf> self(this);
    m_page->runJavaScript(QStringLiteral("window.__quornelPdf"), QWebEngineScript::ApplicationWorld,
                          [self](const QVariant &result) {
                              // The answer can come after this object is gone or the fetch has
                              // ended.
                              if (!self || !self->m_running)
                                  return;
                              const QString text = result.toString();
                              if (text.startsWith(QLatin1String("data:"))) {
                                  const qsizetype comma = text.indexOf(u',');
                                  return self->finish(QByteArray::fromBase64(text.mid(comma + 1).toLatin1()), {});
                              }
                              // "error:" is six characters, so "error:HTTP 404" is reported as
                              // "HTTP 404".
                              if (text.startsWith(QLatin1String("error:")))
                                  return self->finish({}, text.mid(6));
                              // A variable that is still null reads as empty text, matches neither
                              // prefix and counts as one more poll.
                              if (++self->m_polls >= MostPolls)
                                  return self->finish({}, QStringLiteral("读取超时。"));
                              self->m_poll.start();
                          });
}

void TShownPdf::finish(const QByteArray &pdf, const QString &error)
{
    // Cleared before done() is emitted, so that a slot may call fetch() again at once.
    m_running = false;
    if (m_page)
        m_page->runJavaScript(QStringLiteral("delete window.__quornelPdf"), QWebEngineScript::ApplicationWorld);
    // A sign-in page in HTML also arrives as a data URL; the check of the first bytes turns it
    // into an error. An error already given is kept.
    Q_EMIT done(pdf, pdf.startsWith("%PDF") || !error.isEmpty() ? error : QStringLiteral("不是 PDF 文档。"));
}
