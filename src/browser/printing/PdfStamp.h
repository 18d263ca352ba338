#pragma once

#include <QByteArray>
#include <QList>
#include <QDateTime>
#include <QString>

// What a browser prints in the margins of each page: the date and the page's title at the top,
// its address and "第 N 页，共 M 页" at the bottom.
struct HeaderFooter
{
    QDateTime printed;
    QString title;
    QString address;
};

// Whether this build can stamp headers and footers (it needs qpdf).
bool CanStampHeaderFooter();

// The engine's PDF with the header and footer drawn in each page's margins as text (the engine
// cannot draw them itself); `pdf` unchanged where that fails. `topMillimetres` and
// `bottomMillimetres` are the margins they stand in.
QByteArray StampHeaderFooter(const QByteArray &pdf, const HeaderFooter &texts, qreal topMillimetres,
                             qreal bottomMillimetres);

// The engine's PDF with each frame's document drawn where the frame stood: the first page of
// `frames[n]`, scaled to the box's width and clipped to it, over each link annotation to `mark`
// followed by n (see TShownPdf::framesOutScript). The marking links go, whether or not a document
// could be drawn; `pdf` unchanged where that fails or this build has no qpdf.
QByteArray PlaceFramePdfs(const QByteArray &pdf, const QString &mark, const QList<QByteArray> &frames);
