#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "AppInfo.h"
#include "TDialogCaptionHook.h"

// The dialog caption rule under random captions: bounded, seeded, so a failure repeats.
class TestCaptionRule final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void randomCaptions();
};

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
        const int count = random.bounded(8);
        for (int i = 0; i < count; ++i)
            caption += pieces.at(random.bounded(int(pieces.size())));

        const QString result = ReplaceDialogCaption(caption, AppTitle);
        QCOMPARE(ReplaceDialogCaption(caption, AppTitle), result);

        const bool hadVendor = caption.contains(vendor);
        QString afterVendor = caption;
        if (hadVendor)
            afterVendor.remove(caption.indexOf(vendor), vendor.size());
        const bool hadProduct = afterVendor.contains(product);

        if (!hadVendor && !hadProduct)
            QCOMPARE(result, caption);
        const qsizetype expectedLength = caption.size() - (hadVendor ? vendor.size() : 0)
            + (hadProduct ? AppTitle.size() - product.size() : 0);
        QCOMPARE(result.size(), expectedLength);
        // Removing the vendor may join a product name ("Internet" + "Microsoft " + " Explorer");
        // whatever product name stands after the removal becomes the title.
        QCOMPARE(result.contains(AppTitle), hadProduct);
        if (caption.contains(product))
            QVERIFY(result.contains(AppTitle));
        // Only the first of each goes.
        QCOMPARE(result.count(product), qMax<qsizetype>(0, afterVendor.count(product) - 1));
    }
}

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    TestCaptionRule test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_caption_rule.moc"
