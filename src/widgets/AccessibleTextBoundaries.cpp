// The word and sentence a screen reader asks for in a text field, without Qt 6.4's endless loops.
//
// Qt 6.4's default QAccessibleTextInterface::textAtOffset() never returns for a word or sentence at
// offset 0 when the text does not begin with a word (a password's mask, "...", a leading space):
// its boundary finder steps back from 0 to -1, and from there every step forward answers -1 again.
// textAfterOffset() does the same when no word follows. Orca asks for the word at the caret on
// every caret move, so arrowing to the start of a typed password froze the whole program. The page's
// fields (the engine's interfaces) and our own password field use these defaults; defining them in
// the program puts these in their place for every interface of the process, the engine's included
// (the executable's symbols come first).
//
// What is returned is what Qt's defaults return wherever those end: the item containing, before
// or after the offset, an item running from one start or end of a word (or sentence) to the next.

#include <QAccessible>
#include <QTextBoundaryFinder>

namespace {

constexpr auto ItemEdge = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;

bool atItemEdge(const QTextBoundaryFinder &finder)
{
    return finder.boundaryReasons() & ItemEdge;
}

// Steps forward to the next item edge, or to the end of the text.
qsizetype nextEdge(QTextBoundaryFinder &finder, qsizetype length)
{
    qsizetype position = finder.position();
    while (position < length) {
        position = finder.toNextBoundary();
        if (position < 0)
            return length;
        if (atItemEdge(finder))
            break;
    }
    return position;
}

// Steps back to the item edge at or before the finder's position, or to the start of the text.
qsizetype edgeAtOrBefore(QTextBoundaryFinder &finder)
{
    qsizetype position = finder.position();
    while (position > 0 && !atItemEdge(finder)) {
        position = finder.toPreviousBoundary();
        if (position < 0)
            return 0;
    }
    return position;
}

// The finder's kind for an accessibility boundary; false for a line, a paragraph or the whole text,
// which are the whole text here, as in Qt's defaults.
bool finderType(QAccessible::TextBoundaryType boundary, QTextBoundaryFinder::BoundaryType *type)
{
    switch (boundary) {
    case QAccessible::CharBoundary:
        *type = QTextBoundaryFinder::Grapheme;
        return true;
    case QAccessible::WordBoundary:
        *type = QTextBoundaryFinder::Word;
        return true;
    case QAccessible::SentenceBoundary:
        *type = QTextBoundaryFinder::Sentence;
        return true;
    default:
        return false;
    }
}

QString whole(const QString &text, int *startOffset, int *endOffset)
{
    *startOffset = 0;
    *endOffset = int(text.size());
    return text;
}

QString between(const QString &text, qsizetype start, qsizetype end, int *startOffset, int *endOffset)
{
    *startOffset = int(start);
    *endOffset = int(end);
    return text.mid(start, end - start);
}

QString none(int offset, int *startOffset, int *endOffset)
{
    *startOffset = *endOffset = offset;
    return QString();
}

// What the three lookups share: the text's bounds, nothing at `emptyAt` (the end, or the start for
// what comes before), and the whole text for a line or a paragraph; else `item` of a finder at the
// offset.
template<class Item>
QString lookUp(const QString &text, int offset, qsizetype emptyAt, QAccessible::TextBoundaryType boundary,
               int *startOffset, int *endOffset, Item item)
{
    if (text.isEmpty() || offset < 0 || offset > text.size())
        return none(-1, startOffset, endOffset);
    if (offset == emptyAt)
        return none(offset, startOffset, endOffset);
    QTextBoundaryFinder::BoundaryType type;
    if (!finderType(boundary, &type))
        return whole(text, startOffset, endOffset);
    QTextBoundaryFinder finder(type, text);
    finder.setPosition(offset);
    return item(finder);
}

} // namespace

QString QAccessibleTextInterface::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                               int *startOffset, int *endOffset) const
{
    const QString text = this->text(0, characterCount());
    return lookUp(text, offset, text.size(), boundaryType, startOffset, endOffset, [&](QTextBoundaryFinder &finder) {
        const qsizetype start = edgeAtOrBefore(finder);
        finder.setPosition(start);
        const qsizetype end = nextEdge(finder, text.size());
        return between(text, start, end, startOffset, endOffset);
    });
}

QString QAccessibleTextInterface::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                   int *startOffset, int *endOffset) const
{
    const QString text = this->text(0, characterCount());
    return lookUp(text, offset, 0, boundaryType, startOffset, endOffset, [&](QTextBoundaryFinder &finder) {
        const qsizetype end = edgeAtOrBefore(finder);
        if (end == 0)
            return none(0, startOffset, endOffset);
        finder.setPosition(end);
        finder.toPreviousBoundary();
        const qsizetype start = edgeAtOrBefore(finder);
        return between(text, start, end, startOffset, endOffset);
    });
}

QString QAccessibleTextInterface::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                  int *startOffset, int *endOffset) const
{
    const QString text = this->text(0, characterCount());
    return lookUp(text, offset, text.size(), boundaryType, startOffset, endOffset, [&](QTextBoundaryFinder &finder) {
        const qsizetype start = nextEdge(finder, text.size());
        if (start >= text.size())
            return none(int(text.size()), startOffset, endOffset);
        const qsizetype end = nextEdge(finder, text.size());
        return between(text, start, end, startOffset, endOffset);
    });
}
