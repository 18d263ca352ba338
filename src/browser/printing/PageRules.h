#pragma once

#include <QMarginsF>
#include <QString>
#include <QVariant>

#include <optional>

// What a page's own @page rules ask of the printed pages. The engine takes their page size
// itself, but lays the page out with the margins it is given and never with the page's: the
// margins are read from the page's style sheets here (CSS units turned into millimetres).
struct PageRules
{
    // Each side the page's @page rule sets; the others keep the program's default.
    std::optional<qreal> top, right, bottom, left;
    // The first page's top margin (@page :first), where it differs.
    std::optional<qreal> firstTop;

    bool hasMargins() const { return top || right || bottom || left; }
    // `margins` with the sides the page sets put in (millimetres).
    QMarginsF applied(const QMarginsF &margins) const;
};

// A script for the page (any world) that gives back its @page rules as runJavaScript's result.
QString PageRulesScript();
PageRules PageRulesFrom(const QVariant &result);

// A print-only style that moves the first page's content down by `extraMillimetres`, so that its
// top margin is the page's @page :first one; and the script that takes it away again.
QString FirstPageSpacerScript(qreal extraMillimetres);
QString RemoveFirstPageSpacerScript();
