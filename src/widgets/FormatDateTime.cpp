#include "FormatDateTime.h"

#include <iterator>

namespace {

char16_t lowerAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

bool isAsciiLetter(char16_t c)
{
    const char16_t l = lowerAscii(c);
    return l >= u'a' && l <= u'z';
}

// Digits are written straight into the result so the clock allocates nothing per field.
void appendNumber(QString &out, qint64 value, int minDigits)
{
    if (value < 0)
        out.append(QLatin1Char('-'));
    quint64 v = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    char16_t digits[24];
    int n = 0;
    do {
        digits[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n < minDigits && n < int(std::size(digits)))
        digits[n++] = u'0';
    while (n > 0)
        out.append(QChar(digits[--n]));
}

} // namespace

QString FormatDateTime(QStringView pattern, const QDateTime &dateTime)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    const qint64 year = date.isValid() ? date.year() : 0;
    const int month = date.isValid() ? date.month() : 0;
    const int day = date.isValid() ? date.day() : 0;
    const int hour = time.isValid() ? time.hour() : 0;
    const int minute = time.isValid() ? time.minute() : 0;
    const int second = time.isValid() ? time.second() : 0;

    QString out;
    out.reserve(pattern.size() * 2); // no token yields more than two characters per pattern character

    const qsizetype size = pattern.size();
    bool afterHour = false;
    qsizetype i = 0;
    while (i < size) {
        const char16_t c = pattern[i].unicode();
        if (c == u'"' || c == u'\'') {
            qsizetype end = i + 1;
            while (end < size && pattern[end].unicode() != c)
                ++end;
            out.append(pattern.mid(i + 1, end - i - 1));
            i = end < size ? end + 1 : size;
            continue;
        }
        if (!isAsciiLetter(c)) {
            // Spaces, punctuation and CJK text do not break the hour-minute link.
            out.append(QChar(c));
            ++i;
            continue;
        }

        const char16_t letter = lowerAscii(c);
        // Runs longer than a token are split into tokens (yyyy then the rest, mmm = mm + m),
        // so no name formats exist and every piece stays a number.
        const qsizetype maxRun = letter == u'y' ? 4 : 2;
        qsizetype run = 1;
        while (run < maxRun && i + run < size && lowerAscii(pattern[i + run].unicode()) == letter)
            ++run;
        const int width = run >= 2 ? 2 : 1;

        bool hourToken = false;
        switch (letter) {
        case u'y':
            if (run > 2)
                appendNumber(out, year, 4);
            else
                appendNumber(out, (year < 0 ? -year : year) % 100, 2); // y alone is yy, as in Delphi
            break;
        case u'm':
            appendNumber(out, afterHour ? minute : month, width);
            break;
        case u'd':
            appendNumber(out, day, width);
            break;
        case u'h':
            appendNumber(out, hour, width);
            hourToken = true;
            break;
        case u's':
            appendNumber(out, second, width);
            break;
        default:
            // Unsupported letters are copied, and like any letter token they end the link.
            out.append(pattern.mid(i, run));
            break;
        }
        afterHour = hourToken;
        i += run;
    }
    return out;
}
