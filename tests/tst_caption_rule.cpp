/*
 * Checks ReplaceDialogCaption with a table of exact results and then with 20000 generated
 * captions. The random test works out the rule by itself: the first "Microsoft " goes, then the
 * first "Internet Explorer" in what is left becomes the title. It does not build the expected
 * caption but predicts its length, whether the title is in it and how many product names remain.
 * Both tests put in the same AppTitle, and the random checks count on that title not containing
 * the product name.
 */
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "TDialogCaptionHook.h"

namespace {

// The rule takes the title it puts in; the program's own is a fair one to test with.
const QString AppTitle = QStringLiteral("仪器设备管理系统软件Web版(Tavix)");

} // namespace

// The dialog caption rule: the cases that matter, then random captions (bounded, seeded, so a
// failure repeats).
class TestCaptionRule final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void captionRule_data();
    void captionRule();
    void randomCaptions();
};

void TestCaptionRule::captionRule_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");

    const QString ie = QStringLiteral("Internet Explorer");
    // The vendor text includes its trailing space, so the title is left without a leading blank.
    QTest::newRow("both texts") << QStringLiteral("Microsoft Internet Explorer") << AppTitle;
    QTest::newRow("both, with more") << QStringLiteral("来自网页的消息 - Microsoft Internet Explorer")
                                     << QStringLiteral("来自网页的消息 - ") + AppTitle;
    QTest::newRow("neither") << QStringLiteral("打开") << QStringLiteral("打开");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("product only") << QStringLiteral("Internet Explorer 脚本提示") << AppTitle + QStringLiteral(" 脚本提示");
    // The vendor goes even where no product name follows it.
    QTest::newRow("vendor only") << QStringLiteral("Microsoft Office") << QStringLiteral("Office");
    // Removing the first vendor leaves "Microsoft Internet Explorer"; the second vendor stays and
    // only the product is replaced.
    QTest::newRow("Microsoft twice") << QStringLiteral("Microsoft Microsoft Internet Explorer")
                                     << QStringLiteral("Microsoft ") + AppTitle;
    QTest::newRow("product twice") << ie + QStringLiteral(" / ") + ie << AppTitle + QStringLiteral(" / ") + ie;
    // With no space after it the vendor does not match, yet the product is found in the middle of
    // the run of letters.
    QTest::newRow("vendor without its space") << QStringLiteral("MicrosoftInternet Explorer")
                                              << QStringLiteral("Microsoft") + AppTitle;
    // Matching is case-sensitive, so this caption and the next come back unchanged.
    QTest::newRow("lower case") << QStringLiteral("microsoft internet explorer")
                                << QStringLiteral("microsoft internet explorer");
    QTest::newRow("upper case") << QStringLiteral("MICROSOFT INTERNET EXPLORER")
                                << QStringLiteral("MICROSOFT INTERNET EXPLORER");
}

void TestCaptionRule::captionRule()
{
    QFETCH(QString, caption);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceDialogCaption(caption, AppTitle), expected);
}

void TestCaptionRule::randomCaptions()
{
    const QString vendor = QStringLiteral("Microsoft ");
    const QString product = QStringLiteral("Internet Explorer");
    // Pieces that make near misses as well as the real texts.
    const QStringList pieces = {vendor,
                                product,
                                QStringLiteral("Microsoft"),
                                QStringLiteral("Micro"),
                                QStringLiteral("soft "),
                                QStringLiteral("Internet"),
                                QStringLiteral(" Explorer"),
                                QStringLiteral("microsoft "),
                                QStringLiteral("INTERNET EXPLORER"),
                                QStringLiteral(" "),
                                QStringLiteral(" - "),
                                QStringLiteral("来自网页的消息"),
                                QStringLiteral("打开"),
                                QString(QChar(0x3000)),
                                QStringLiteral("\u0000"),
                                QStringLiteral("x")};

    QRandomGenerator random(20261218);
    for (int round = 0; round < 20000; ++round) {
        QString caption;
        // Gives 0 to 7 pieces, so empty captions are among the cases.
        const int count = random.bounded(8);
        for (int i = 0; i < count; ++i)
            caption += pieces.at(random.bounded(int(pieces.size())));

        const QString result = ReplaceDialogCaption(caption, AppTitle);
        // The same input must give the same result, with nothing carried over from one call to the
        // next.
        QCOMPARE(ReplaceDialogCaption(caption, AppTitle), result);

        const bool hadVendor = caption.contains(vendor);
        QString afterVendor = caption;
        if (hadVendor)
            afterVendor.remove(caption.indexOf(vendor), vendor.size());
        // The product is looked for after the removal, in the same order as the rule; searching
        // the original caption would miss names that the removal joins.
        const bool hadProduct = afterVendor.contains(product);

        if (!hadVendor && !hadProduct)
            QCOMPARE(result, caption);
        // For "Microsoft Internet Explorer" this is 27 - 10 + (21 - 17) = 21, exactly the length
        // of the title.
        const qsizetype expectedLength = caption.size() - (hadVendor ? vendor.size() : 0)
            + (hadProduct ? AppTitle.size() - product.size() : 0);
        QCOMPARE(result.size(), expectedLength);
        // Removing the vendor may join a product name ("Internet" + "Microsoft " + " Explorer");
        // whatever product name stands after the removal becomes the title.
        QCOMPARE(result.contains(AppTitle), hadProduct);
        // This check does without the steps above: the two texts cannot overlap, so removing the
        // vendor never breaks a product name that was already there.
        if (caption.contains(product))
            QVERIFY(result.contains(AppTitle));
        // Only the first of each goes.
        QCOMPARE(result.count(product), qMax<qsizetype>(0, afterVendor.count(product) - 1));
    }
}

int main(int argc, char **argv)
{
    // HOME is changed before the application object exists, and the directory lives until the
    // tests have returned.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    TestCaptionRule test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_caption_rule.moc"
