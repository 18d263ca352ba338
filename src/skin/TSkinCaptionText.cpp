#include "TSkinCaptionText.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QList>
#include <QPainter>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <cmath>
#include <memory>

#include "EnvironmentLock.h"

namespace {

// QFont::toString() names only the first family; the caption's font falls back through several.
QString fontKey(const QFont &font)
{
    return font.toString() + QLatin1Char('|') + font.families().join(QLatin1Char(','));
}

struct Job
{
    QString text;
    QString font; // fontKey()
    // The worker builds its own font object from these.
    QString description;
    QStringList families;
    qreal pixelRatio = 1;
    std::atomic_bool done{false};
    QImage image;

    bool is(const QString &t, const QString &f, qreal ratio) const
    {
        return text == t && font == f && qFuzzyCompare(pixelRatio, ratio);
    }
};

// Newest last. A program has a handful of captions; a title that keeps changing must not grow this.
constexpr qsizetype MaxKept = 16;
QList<std::shared_ptr<Job>> &jobs()
{
    static QList<std::shared_ptr<Job>> list;
    return list;
}

// The worker draws with the application's fonts: it must be done before the application goes.
QThreadPool &workers()
{
    static QThreadPool pool;
    static const bool waitsAtExit = [] {
        qAddPostRoutine([] { pool.waitForDone(); });
        return true;
    }();
    Q_UNUSED(waitsAtExit);
    return pool;
}

std::shared_ptr<Job> find(const QString &text, const QString &font, qreal pixelRatio)
{
    for (const std::shared_ptr<Job> &job : std::as_const(jobs()))
        if (job->is(text, font, pixelRatio))
            return job;
    return {};
}

} // namespace

void TSkinCaptionText::prepare(const QString &text, const QFont &font, qreal pixelRatio)
{
    const QString key = fontKey(font);
    if (text.isEmpty() || find(text, key, pixelRatio))
        return;
    auto job = std::make_shared<Job>();
    job->text = text;
    job->font = key;
    job->description = font.toString();
    job->families = font.families();
    job->pixelRatio = pixelRatio;
    if (jobs().size() >= MaxKept)
        jobs().removeFirst();
    jobs().append(job);
    // The worker holds the job too, so dropping it from the list leaves nothing dangling.
    workers().start([job] {
        // A job may set up the fonts (the first job, or the first on a new pool thread) while the
        // engine is starting on the GUI thread.
        const QReadLocker reading(&EnvironmentLock());
        QFont f;
        f.fromString(job->description);
        f.setFamilies(job->families);
        job->image = draw(job->text, f, job->pixelRatio);
        job->done.store(true, std::memory_order_release);
    });
}

QImage TSkinCaptionText::image(const QString &text, const QFont &font, qreal pixelRatio)
{
    const std::shared_ptr<Job> job = find(text, fontKey(font), pixelRatio);
    if (!job || !job->done.load(std::memory_order_acquire))
        return {};
    return job->image;
}

void TSkinCaptionText::release()
{
    workers().waitForDone();
    jobs().clear();
}

QImage TSkinCaptionText::draw(const QString &text, const QFont &font, qreal pixelRatio)
{
    const QFontMetricsF fm(font);
    const QSizeF size(std::ceil(fm.horizontalAdvance(text)) + 1, std::ceil(fm.height()));
    QImage image((size * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(QPointF(), size), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    return image;
}
