#pragma once

#include <QFont>
#include <QImage>
#include <QString>

// Caption texts drawn into images on a worker thread. The first text drawn in a font and size
// rasterises its glyphs on the thread that draws it, several ms for a CJK caption; the GUI thread
// would pay that in a window's first frame, the worker pays it while the window is being built.
// The worker also sets up the fonts (fontconfig, FreeType, HarfBuzz) with the first text: done on
// the GUI thread, that set-up cost 16 ms before the main window showed (measured when the worker
// took it over); EnvironmentLock() is what lets it run off the GUI thread.
// The drawn texts are kept for the process (a few captions); only the GUI thread calls in here.
class TSkinCaptionText final
{
public:
    TSkinCaptionText() = delete;

    // Starts drawing text in font at the pixel ratio, unless it is drawn or being drawn already.
    static void prepare(const QString &text, const QFont &font, qreal pixelRatio);
    // The drawn text, white on transparent with the pixel ratio set; null while it is not ready
    // or was never asked for.
    static QImage image(const QString &text, const QFont &font, qreal pixelRatio);

    // Waits for the worker and drops the drawn texts: for when no skin draws captions any more.
    static void release();

    // Draws text the way image() holds it; the worker's routine, usable on any thread.
    static QImage draw(const QString &text, const QFont &font, qreal pixelRatio);
};
