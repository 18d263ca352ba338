/*
 * Makes the scripts that read a page's @page margins and move its first page's content, and turns
 * the reading script's result into a PageRules. The result of PageRulesScript() goes to
 * PageRulesFrom(), and applied() then lays the sides found over given margins. Sides travel in
 * millimetres in two maps, "all" and "first"; one that is missing or out of range stays unset to
 * the end, so the given margin stands.
 */
#include "PageRules.h"

#include <QVariantMap>

namespace {

// Turns a CSS length into millimetres; rules in style sheets of other origins cannot be read.
const char Script[] = R"JS((() => {
  const mm = (value) => {
    const m = /^(-?[\d.]+)(mm|cm|in|pt|pc|px|q)?$/i.exec((value || '').trim());
    if (!m) return null;
    const n = parseFloat(m[1]);
    switch ((m[2] || 'px').toLowerCase()) {
      case 'mm': return n;
      case 'cm': return n * 10;
      case 'q': return n / 4;
      case 'in': return n * 25.4;
      case 'pt': return n * 25.4 / 72;
      case 'pc': return n * 25.4 / 6;
      default: return n * 25.4 / 96;
    }
  };
  const out = {all: {}, first: {}};
  const visit = (rules) => {
    for (const rule of rules) {
      if (rule instanceof CSSPageRule) {
        const selector = rule.selectorText.trim();
        const into = selector === '' ? out.all : selector === ':first' ? out.first : null;
        if (!into) continue;
        for (const side of ['top', 'right', 'bottom', 'left']) {
          const value = mm(rule.style.getPropertyValue('margin-' + side));
          if (value !== null && value >= 0) into[side] = value;
        }
      } else if (rule instanceof CSSMediaRule) {
        if (rule.media.length === 0 || /\b(print|all)\b/i.test(rule.media.mediaText)) visit(rule.cssRules);
      } else if (rule instanceof CSSImportRule && rule.styleSheet) {
        try { visit(rule.styleSheet.cssRules); } catch (e) {}
      }
    }
  };
  for (const sheet of document.styleSheets) {
    try { visit(sheet.cssRules); } catch (e) {}
  }
  return out;
})())JS";

// A margin of 1in arrives as 25.4 and is kept; 12cm arrives as 120 and counts as not set, as does
// a missing key, whose QVariant is invalid.
std::optional<qreal> side(const QVariantMap &rule, const char *name)
{
    const QVariant value = rule.value(QLatin1String(name));
    bool ok = false;
    const qreal mm = value.toDouble(&ok);
    // Nothing sensible beyond a tenth of a metre.
    return value.isValid() && ok && mm >= 0 && mm <= 100 ? std::optional<qreal>(mm) : std::nullopt;
}

} // namespace

QMarginsF PageRules::applied(const QMarginsF &margins) const
{
    // A side set to 0 is a value too and replaces the given margin; QMarginsF takes left, top,
    // right, bottom.
    return QMarginsF(left.value_or(margins.left()), top.value_or(margins.top()), right.value_or(margins.right()),
                     bottom.value_or(margins.bottom()));
}

QString PageRulesScript() { return QString::fromUtf8(Script); }

PageRules PageRulesFrom(const QVariant &result)
{
    // A result that is no map gives an empty one here, so every field stays unset and hasMargins()
    // is false.
    const QVariantMap map = result.toMap();
    const QVariantMap all = map.value(QStringLiteral("all")).toMap();
    const QVariantMap first = map.value(QStringLiteral("first")).toMap();
    PageRules rules;
    rules.top = side(all, "top");
    rules.right = side(all, "right");
    rules.bottom = side(all, "bottom");
    rules.left = side(all, "left");
    rules.firstTop = side(first, "top");
    return rules;
}

QString FirstPageSpacerScript(qreal extraMillimetres)
{
    // The id is what RemoveFirstPageSpacerScript() looks for, so both must change together. An
    // extra of 7.5 is written as "7.50mm", with a point in any locale, as CSS needs.
    return QStringLiteral("(() => { const s = document.createElement('style');"
                          " s.id = 'quornel-first-page-spacer';"
                          " s.textContent = '@media print { body::before { content: \"\"; display: block;"
                          " height: %1mm; } }';"
                          " (document.head || document.documentElement).appendChild(s); })()")
        .arg(extraMillimetres, 0, 'f', 2);
}

QString RemoveFirstPageSpacerScript()
{
    // With no spacer in the page, ?. makes this do nothing.
    return QStringLiteral("document.getElementById('quornel-first-page-spacer')?.remove()");
}
