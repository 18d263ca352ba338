/*
 * Checks FormatDateTime by a table that pins each pattern rule to an exact output, then by random
 * patterns and moments. For random input the expected text is mostly unknown, so those rounds test
 * properties instead: repeatable output, bounded length, no foreign characters, and literal or
 * quoted text copied as it stands. Only the clock's own pattern is compared in full there, against
 * a text built with QString::arg. All valid moments are in UTC, so the machine's time zone cannot
 * shift a field.
 */
#include "FormatDateTime.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestFormatDateTime final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void format_data();
    void format();
    void randomPatterns();
};

namespace {

QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

void TestFormatDateTime::format_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<QString>("expected");

    const QString clock = QString::fromUtf16(ClockFormat);
    // Month 3, day 5, hour 14, minute 7 and second 9 all differ, so a mixed-up field shows in the
    // output.
    const QDateTime afternoon = at(2008, 3, 5, 14, 7, 9);
    const QDateTime morning = at(2009, 5, 7, 9, 5, 3);
    const QDateTime lastSecond = at(2008, 12, 31, 23, 59, 59);

    QTest::newRow("clock afternoon") << clock << afternoon << u"2008年3月5日 14:07:09"_qs;
    QTest::newRow("clock morning pads time only") << clock << morning << u"2009年5月7日 09:05:03"_qs;
    QTest::newRow("clock last second of year") << clock << lastSecond << u"2008年12月31日 23:59:59"_qs;
    // One second past the end of 2008 carries through every field up to the year.
    QTest::newRow("clock midnight after it") << clock << lastSecond.addSecs(1) << u"2009年1月1日 00:00:00"_qs;

    // An m is minutes when the last field before it was hours, and otherwise the month: 7 here, 3
    // in the next row.
    QTest::newRow("m after h is minutes") << u"h:m"_qs << afternoon << u"14:7"_qs;
    QTest::newRow("m alone is month") << u"m"_qs << afternoon << u"3"_qs;
    QTest::newRow("quoted text keeps minutes") << u"hh\"x\"mm"_qs << afternoon << u"14x07"_qs;
    QTest::newRow("single-quoted text keeps minutes") << u"hh'x'mm"_qs << afternoon << u"14x07"_qs;
    // Another field in between ends the link to the hours. Quoted text does not, as the two rows
    // above show.
    QTest::newRow("d in between makes month") << u"hh d m"_qs << afternoon << u"14 5 3"_qs;
    QTest::newRow("iso date") << u"yyyy-mm-dd"_qs << afternoon << u"2008-03-05"_qs;
    QTest::newRow("mm after ss is month") << u"hh:mm:ss mm"_qs << afternoon << u"14:07:09 03"_qs;
    QTest::newRow("unquoted CJK keeps minutes") << u"h时m分"_qs << afternoon << u"14时7分"_qs;
    // Unlike the CJK character in the row before, an unquoted Latin letter that is no field ends
    // the link to the hours, though it is copied all the same.
    QTest::newRow("other letter is copied and makes month") << u"hh x mm"_qs << afternoon << u"14 x 03"_qs;
    QTest::newRow("no leading zeros") << u"h:m:s d"_qs << morning << u"9:5:3 7"_qs;
    QTest::newRow("two-digit year") << u"yy/dd"_qs << morning << u"09/07"_qs;
    // A run is cut from the left into pieces of at most two: mm gives 03, then m gives 3.
    QTest::newRow("mmm is mm then m") << u"mmm"_qs << afternoon << u"033"_qs;
    // hh gives 14 and mm the minutes 07; that uses up the hours, so the last m is the month, 3.
    QTest::newRow("hhmmm is minutes then month") << u"hhmmm"_qs << afternoon << u"14073"_qs;
    QTest::newRow("yyyyyy is yyyy then yy") << u"yyyyyy"_qs << afternoon << u"200808"_qs;

    QTest::newRow("double quotes") << u"\"yyyy mm\" d"_qs << afternoon << u"yyyy mm 5"_qs;
    QTest::newRow("single quotes") << u"'at' h"_qs << afternoon << u"at 14"_qs;
    QTest::newRow("apostrophe inside double quotes") << u"\"it's\" d"_qs << afternoon << u"it's 5"_qs;
    QTest::newRow("double quote inside single quotes") << u"'\"'d'\"'"_qs << afternoon << u"\"5\""_qs;
    // Empty quotes write nothing but split the run, so each d stands alone and gives an unpadded
    // 5.
    QTest::newRow("empty quotes") << u"d''d\"\"d"_qs << afternoon << u"555"_qs;
    QTest::newRow("unterminated quote copies the rest") << u"d \"hh mm"_qs << afternoon << u"5 hh mm"_qs;
    QTest::newRow("lone quote at end") << u"d'"_qs << afternoon << u"5"_qs;

    QTest::newRow("upper case") << u"YYYY-MM-DD HH:MM:SS"_qs << afternoon << u"2008-03-05 14:07:09"_qs;
    // Case is ignored within a run too: Hh is one two-letter field, not two single ones.
    QTest::newRow("mixed case runs") << u"Hh:mM Yy"_qs << afternoon << u"14:07 08"_qs;

    QTest::newRow("empty pattern") << QString() << afternoon << QString();
    // An invalid date-time still yields text, with the usual padding: four zeros for the year but
    // a single 0 for month and day.
    QTest::newRow("invalid date-time writes zeros") << clock << QDateTime() << u"0000年0月0日 00:00:00"_qs;
}

void TestFormatDateTime::format()
{
    QFETCH(QString, pattern);
    QFETCH(QDateTime, dateTime);
    QFETCH(QString, expected);

    QCOMPARE(FormatDateTime(pattern, dateTime), expected);
}

void TestFormatDateTime::randomPatterns()
{
    static constexpr char16_t alphabet[] = u"yYmMdDhHsSxn\"' 年月日时:-";
    // std::size counts the terminating null, which must not get into a pattern.
    const int alphabetSize = int(std::size(alphabet)) - 1;
    QRandomGenerator random(20080305);

    for (int round = 0; round < 20000; ++round) {
        QString pattern;
        const int length = random.bounded(25);
        for (int i = 0; i < length; ++i)
            pattern.append(QChar(alphabet[random.bounded(alphabetSize)]));
        // The bound itself is never drawn, so at most 3652058 days are added, which reaches 31
        // December 9999.
        const QDate date = QDate(1, 1, 1).addDays(random.bounded(3652059)); // years 1..9999
        const QDateTime dateTime(date, QTime(0, 0).addSecs(random.bounded(86400)), Qt::UTC);

        const QString out = FormatDateTime(pattern, dateTime);
        QCOMPARE(FormatDateTime(pattern, dateTime), out);
        // A lone letter can double in length, as h gives 14; copied text keeps its length and
        // quotes are dropped.
        QVERIFY2(out.size() <= pattern.size() * 2, qPrintable(pattern));
        // Anything but a digit must have come from the pattern.
        for (const QChar c : out)
            QVERIFY2((c >= u'0' && c <= u'9') || pattern.contains(c), qPrintable(pattern + u" -> "_qs + out));

        // Without letters and quotes no field is left, so the rest must come back unchanged.
        QString literal = pattern;
        literal.remove(QRegularExpression(u"[A-Za-z\"']"_qs));
        QCOMPARE(FormatDateTime(literal, dateTime), literal);

        // The clock's own pattern, for any moment: the date unpadded, the time padded.
        const QString clock = QStringLiteral("%1年%2月%3日 %4:%5:%6")
                                  .arg(date.year(), 4, 10, QLatin1Char('0'))
                                  .arg(date.month())
                                  .arg(date.day())
                                  .arg(dateTime.time().hour(), 2, 10, QLatin1Char('0'))
                                  .arg(dateTime.time().minute(), 2, 10, QLatin1Char('0'))
                                  .arg(dateTime.time().second(), 2, 10, QLatin1Char('0'));
        QCOMPARE(FormatDateTime(QString::fromUtf16(ClockFormat), dateTime), clock);

        // Inside double quotes only another double quote has a meaning, so those are taken out
        // first; letters and apostrophes must then be copied as they are.
        QString unquoted = pattern;
        unquoted.remove(u'"');
        const QString quoted = u'"' + unquoted + u'"';
        QCOMPARE(FormatDateTime(quoted, dateTime), unquoted);
    }
}

int main(int argc, char **argv)
{
    QTemporaryDir home;
    QTemporaryDir runtime;
    if (!home.isValid() || !runtime.isValid())
        return 1;
    // Both variables are set before the application object is created, and the directories are
    // declared first so that they outlast it.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    TestFormatDateTime test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_format_datetime.moc"
