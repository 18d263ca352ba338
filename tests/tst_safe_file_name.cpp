/*
 * Checks, row by row, how an offered name, an engine-resolved name or a page title becomes a file
 * name. Qt Test runs each slot ending in _data first, then calls its partner once for each row, so
 * a new case needs only a new row. The rows for SafeFileName set the basic cleaning rules; those
 * for SafeDownloadName and SafePrintName add the choice between a given name and the address. The
 * test functions share no state, so their order does not matter.
 */
#include <QTest>
#include <QUrl>

#include "SafeFileName.h"

// The name a page or server offers for a download, as the file name it is saved under.
class TestSafeFileName final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void names_data();
    void names();
    void longNamesKeepTheirExtension_data();
    void longNamesKeepTheirExtension();
    void downloadNames_data();
    void downloadNames();
    void printNames_data();
    void printNames();
};

void TestSafeFileName::names_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("saved");

    QTest::newRow("plain") << "report.xlsx" << "report.xlsx";
    QTest::newRow("chinese") << "设备清单 2026.xlsx" << "设备清单 2026.xlsx";
    // Only the part after the last separator survives, and leading dots are then dropped from it.
    QTest::newRow("traversal") << "../.config/autostart/x.desktop" << "x.desktop";
    QTest::newRow("deep traversal") << "../../../../etc/passwd" << "passwd";
    QTest::newRow("absolute") << "/home/user/.bashrc" << "bashrc";
    // A backslash separates folders on every platform, so the drive and folders go and "x.bat"
    // stays.
    QTest::newRow("windows path") << "C:\\Users\\me\\AppData\\Roaming\\x.bat" << "x.bat";
    QTest::newRow("windows traversal") << "..\\..\\startup.cmd" << "startup.cmd";
    QTest::newRow("mixed separators") << "a/b\\c.txt" << "c.txt";
    // Nothing follows the last separator, so the fallback is used rather than the folder's name.
    QTest::newRow("ends in a separator") << "folder/" << SafeFileNameFallback;
    QTest::newRow("hidden") << ".profile" << "profile";
    QTest::newRow("dots only") << "..." << SafeFileNameFallback;
    QTest::newRow("dot dot") << ".." << SafeFileNameFallback;
    QTest::newRow("dot") << "." << SafeFileNameFallback;
    QTest::newRow("dot dot after a folder") << "reports/.." << SafeFileNameFallback;
    QTest::newRow("dot after a folder") << "reports\\." << SafeFileNameFallback;
    QTest::newRow("dot dot and a separator") << "../" << SafeFileNameFallback;
    // Dots and spaces at the end go in any mixture; Windows drops them itself, so the saved name
    // would otherwise differ from the one asked for.
    QTest::newRow("trailing dots and spaces") << "setup.exe. . " << "setup.exe";
    QTest::newRow("leading spaces") << "   note.txt" << "note.txt";
    QTest::newRow("control characters") << QStringLiteral("a\u0001b\tc\nd\u007f\u0085.txt") << "abcd.txt";
    // The explicit length of 9 counts the NUL; without it the string would end at "evil" and the
    // row would test nothing.
    QTest::newRow("nul inside") << QString::fromUtf16(u"evil\u0000.txt", 9) << "evil.txt";
    // Forbidden characters are removed, not replaced by a placeholder.
    QTest::newRow("forbidden on windows") << "a<b>c:d\"e|f?g*.txt" << "abcdefg.txt";
    QTest::newRow("stream name") << "x.txt:secret" << "x.txtsecret";
    // Windows device names get an underscore in front. The part before the first dot decides, in
    // any case and without its trailing spaces, so "Com1.tar.gz" and "aux .log" match, while
    // "COM10.txt" does not.
    QTest::newRow("reserved") << "CON" << "_CON";
    QTest::newRow("reserved any case, with extension") << "nul.txt" << "_nul.txt";
    QTest::newRow("reserved with two extensions") << "Com1.tar.gz" << "_Com1.tar.gz";
    QTest::newRow("reserved before a space") << "aux .log" << "_aux .log";
    QTest::newRow("reserved lpt") << "LPT9" << "_LPT9";
    QTest::newRow("not reserved") << "COM10.txt" << "COM10.txt";
    QTest::newRow("not reserved either") << "console.txt" << "console.txt";
    // Shown as "reportexe.pdf", yet it ends in .exe.
    QTest::newRow("right-to-left override") << QStringLiteral("report\u202Efdp.exe") << "reportfdp.exe";
    QTest::newRow("every bidirectional control")
        << QStringLiteral("\u061Ca\u200Eb\u200Fc\u202Ad\u202Be\u202Cf\u202Dg\u202Eh\u2066i\u2067j\u2068k\u2069.txt")
        << "abcdefghijk.txt";
    // With the controls gone, the name reads in its stored order and shows its real ending,
    // ".scr".
    QTest::newRow("bidirectional control before the extension") << QStringLiteral("photo\u2067.jpg\u2069.scr") << "photo.jpg.scr";
    QTest::newRow("invisible characters")
        << QStringLiteral("\uFEFFpay\u200Bpal\u200C\u200D\u2060.ht\u00ADml") << "paypal.html";
    QTest::newRow("chinese with zero-width joiner") << QStringLiteral("设备\u200D清单.xlsx") << "设备清单.xlsx";
    QTest::newRow("invisible only") << QStringLiteral("\u200B\uFEFF\u202E") << SafeFileNameFallback;
    // Invisible characters must go before leading dots are stripped and device names are looked
    // up; in the other order this row would keep its dot and the next would stay "CON.txt".
    QTest::newRow("hidden behind an invisible character") << QStringLiteral("\u200B.bashrc") << "bashrc";
    QTest::newRow("reserved behind an invisible character") << QStringLiteral("\u200BCON.txt") << "_CON.txt";
    QTest::newRow("arabic and hebrew letters stay") << QStringLiteral("تقرير שלום.pdf") << QStringLiteral("تقرير שלום.pdf");
    QTest::newRow("empty") << "" << SafeFileNameFallback;
    QTest::newRow("spaces only") << "   " << SafeFileNameFallback;
    QTest::newRow("controls only") << "\u0001\u0002" << SafeFileNameFallback;
}

void TestSafeFileName::names()
{
    // QFETCH finds a column by the variable's name and type, so both must match the addColumn
    // calls.
    QFETCH(QString, offered);
    QFETCH(QString, saved);
    QCOMPARE(SafeFileName(offered), saved);
}

void TestSafeFileName::longNamesKeepTheirExtension_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("extension");

    QTest::newRow("ascii") << QString(400, u'a') + ".pdf" << ".pdf";
    // Three bytes each in UTF-8: 255 bytes hold 85 of them.
    QTest::newRow("cjk") << QString(200, QChar(0x8bbe)) + ".xlsx" << ".xlsx";
    // Four bytes each, two UTF-16 units: never cut in half.
    QTest::newRow("outside the basic plane") << QString::fromUtf8(QByteArray(100, 'x')).replace(u'x', QString::fromUtf8("\xF0\x9F\x98\x80")) + ".txt" << ".txt";
    QTest::newRow("no extension") << QString(300, QChar(0x6587)) << "";
    // The part after the dot is too long to keep whole, so the name is cut as if it had no
    // extension. The empty string expected here makes the later prefix check cover the entire
    // name.
    QTest::newRow("too long an extension is not one") << "a." + QString(300, u'b') << "";
}

void TestSafeFileName::longNamesKeepTheirExtension()
{
    QFETCH(QString, offered);
    QFETCH(QString, extension);

    const QString saved = SafeFileName(offered);
    const QByteArray bytes = saved.toUtf8();
    QVERIFY2(bytes.size() <= SafeFileNameMaxBytes, qPrintable(QString::number(bytes.size())));
    // A character takes at most four bytes, so a cut between characters leaves at most three
    // unused. For the ".xlsx" row, 250 bytes remain beside the extension: 83 characters fill 249,
    // giving 254 in all.
    QVERIFY(bytes.size() > SafeFileNameMaxBytes - 4);
    QVERIFY(saved.endsWith(extension));
    // Without its extension, the saved name must be an unchanged beginning of the offered one.
    QVERIFY(offered.startsWith(saved.left(saved.size() - extension.size())));
    // Valid UTF-8 all through: nothing cut in half.
    QCOMPARE(QString::fromUtf8(bytes), saved);
    QVERIFY(!saved.back().isHighSurrogate());
}

void TestSafeFileName::downloadNames_data()
{
    QTest::addColumn<QString>("offered");  // the page's or server's own name
    QTest::addColumn<QString>("resolved"); // the engine's, resolved in the download folder
    QTest::addColumn<QUrl>("address");
    QTest::addColumn<QString>("saved");

    const QUrl report(QStringLiteral("http://127.0.0.1/files/report.xlsx"));
    QTest::newRow("plain") << "list.csv" << "list.csv" << report << "list.csv";
    // The engine's resolved name wins over the offered one, so its number against duplicates is
    // kept.
    QTest::newRow("numbered by the engine") << "list.csv" << "list (1).csv" << report << "list (1).csv";
    QTest::newRow("traversal") << "../.config/autostart/x.desktop" << "x.desktop" << report << "x.desktop";
    QTest::newRow("hidden, made safe") << ".bashrc" << ".bashrc" << report << "bashrc";
    // The engine resolves these to the folder above the download folder ("home") or to itself.
    QTest::newRow("dot dot") << ".." << "home (1)" << report << "report.xlsx";
    QTest::newRow("dot") << "." << "Downloads" << report << "report.xlsx";
    QTest::newRow("dot dot after a folder") << "a/.." << "Downloads" << report << "report.xlsx";
    // The address's last path part is percent-decoded and the query is left out.
    QTest::newRow("dot dot, address with a query")
        << ".." << "home" << QUrl(QStringLiteral("https://127.0.0.1/export/%E8%AE%BE%E5%A4%87.csv?id=7"))
        << QStringLiteral("设备.csv");
    QTest::newRow("dot dot, address of a folder")
        << ".." << "home" << QUrl(QStringLiteral("http://127.0.0.1/export/")) << SafeFileNameFallback;
    QTest::newRow("dot dot, address's part dots too")
        << ".." << "home" << QUrl(QStringLiteral("http://127.0.0.1/export/%2E%2E")) << SafeFileNameFallback;
    // Cleaning has to follow decoding: "..%2F..%2F.bashrc" becomes a path only once decoded, and
    // is then reduced to "bashrc".
    QTest::newRow("dot dot, address's part a path")
        << ".." << "home" << QUrl(QStringLiteral("http://127.0.0.1/a/..%2F..%2F.bashrc")) << "bashrc";
    // Data and blob addresses have no file path, so even text that looks like a name, such as
    // "report.txt", is not used.
    QTest::newRow("dot, data address")
        << "." << "Downloads" << QUrl(QStringLiteral("data:text/plain,report.txt")) << SafeFileNameFallback;
    QTest::newRow("dot, blob address")
        << "." << "Downloads" << QUrl(QStringLiteral("blob:http://127.0.0.1/8d1f-report")) << SafeFileNameFallback;
}

void TestSafeFileName::downloadNames()
{
    QFETCH(QString, offered);
    QFETCH(QString, resolved);
    QFETCH(QUrl, address);
    QFETCH(QString, saved);
    QCOMPARE(SafeDownloadName(offered, resolved, address), saved);
}

void TestSafeFileName::printNames_data()
{
    QTest::addColumn<QString>("title"); // as the engine gives it
    QTest::addColumn<QUrl>("address");
    QTest::addColumn<QString>("saved");

    const QUrl page(QStringLiteral("http://127.0.0.1:8080/DemoQuornel/report"));
    QTest::newRow("plain") << "设备清单" << page << "设备清单.pdf";
    // The dot in "2027.01" does not start an extension; ".pdf" is added after the whole title.
    QTest::newRow("dots kept") << "设备月报 v1.2 (2027.01)" << page << "设备月报 v1.2 (2027.01).pdf";
    // A title is text, not a path: separators become underscores, where SafeFileName would keep
    // only the part after the slash.
    QTest::newRow("slash is no folder") << "2027/01 设备月报" << page << "2027_01 设备月报.pdf";
    // The separators change first, giving ".._.._x"; then the leading dots go, leaving "_.._x".
    QTest::newRow("backslash is no folder") << "..\\..\\x" << page << "_.._x.pdf";
    QTest::newRow("forbidden on windows") << "报表: 一月?" << page << "报表 一月.pdf";
    QTest::newRow("hidden") << ".bashrc" << page << "bashrc.pdf";
    QTest::newRow("reserved") << "CON" << page << "_CON.pdf";
    // An existing pdf ending is not doubled, and comes out in lower case.
    QTest::newRow("a pdf's own name") << "report.PDF" << page << "report.pdf";
    QTest::newRow("no title") << "" << page << "report.pdf";
    // The engine's title for a page without one: its address as shown.
    QTest::newRow("no title, http") << "127.0.0.1:8080/DemoQuornel/report" << page << "report.pdf";
    QTest::newRow("no title, https")
        << "https://127.0.0.1:8443/list" << QUrl(QStringLiteral("https://127.0.0.1:8443/list")) << "list.pdf";
    QTest::newRow("no title, bare host") << "127.0.0.1" << QUrl(QStringLiteral("http://127.0.0.1/")) << SafePrintNameFallback + ".pdf";
    // The title shows the address decoded while the URL holds it encoded, so the two must be
    // compared in the same form to be recognised as equal.
    QTest::newRow("no title, chinese address")
        << QStringLiteral("127.0.0.1/报表/月报") << QUrl(QStringLiteral("http://127.0.0.1/%E6%8A%A5%E8%A1%A8/%E6%9C%88%E6%8A%A5"))
        << QStringLiteral("月报.pdf");
    QTest::newRow("no title, address's part a path")
        << "" << QUrl(QStringLiteral("http://127.0.0.1/a/..%2F..%2F.bashrc")) << "bashrc.pdf";
    QTest::newRow("no title, data address") << "" << QUrl(QStringLiteral("data:text/html,<p>x</p>")) << SafePrintNameFallback + ".pdf";
    // A title that cleans down to nothing counts as missing, so the address supplies the name.
    QTest::newRow("nothing left of the title") << QStringLiteral("\u200B...") << page << "report.pdf";
}

void TestSafeFileName::printNames()
{
    QFETCH(QString, title);
    QFETCH(QUrl, address);
    QFETCH(QString, saved);
    QCOMPARE(SafePrintName(title, address), saved);
}

// Only strings and URLs are handled, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestSafeFileName)
#include "tst_safe_file_name.moc"
