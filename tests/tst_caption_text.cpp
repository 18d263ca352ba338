#include <QApplication>
#include <QProcess>
#include <QTest>

#include "TSkinCaption.h"
#include "TSkinCaptionText.h"
#include "TestPlaces.h"

// Caption texts drawn on a worker thread: what the caption paints must be what it would have drawn
// itself, and a program must be able to end while a text is still being drawn.
class TestCaptionText final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drawnLikeOnTheGuiThread_data();
    void drawnLikeOnTheGuiThread();
    void onlyWhatWasAskedForIsServed();
    void programEndsWhileDrawing();
};

void TestCaptionText::drawnLikeOnTheGuiThread_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("program name") << QStringLiteral("仪器设备管理系统软件Web版(Tavix)") << 1.0;
    QTest::newRow("program name, 2x") << QStringLiteral("仪器设备管理系统软件Web版(Tavix)") << 2.0;
    QTest::newRow("latin only") << QStringLiteral("Print Preview") << 1.0;
}

void TestCaptionText::drawnLikeOnTheGuiThread()
{
    QFETCH(QString, text);
    QFETCH(qreal, ratio);
    const QFont font = TSkinCaption::captionFont(QApplication::font());
    TSkinCaptionText::prepare(text, font, ratio);
    QTRY_VERIFY(!TSkinCaptionText::image(text, font, ratio).isNull());
    const QImage drawn = TSkinCaptionText::image(text, font, ratio);
    QCOMPARE(drawn.devicePixelRatio(), ratio);
    QVERIFY(drawn.deviceIndependentSize().width() >= QFontMetricsF(font).horizontalAdvance(text));
    QCOMPARE(drawn, TSkinCaptionText::draw(text, font, ratio));
    // Something was drawn: the text is white on transparent.
    bool inked = false;
    for (int y = 0; y < drawn.height() && !inked; ++y)
        for (int x = 0; x < drawn.width() && !inked; ++x)
            inked = drawn.pixelColor(x, y) == QColor(Qt::white);
    QVERIFY(inked);
}

void TestCaptionText::onlyWhatWasAskedForIsServed()
{
    const QString text = QStringLiteral("来自网页的消息");
    QFont font = TSkinCaption::captionFont(QApplication::font());
    TSkinCaptionText::prepare(text, font, 1.0);
    QTRY_VERIFY(!TSkinCaptionText::image(text, font, 1.0).isNull());
    QVERIFY(TSkinCaptionText::image(text, font, 2.0).isNull());
    QVERIFY(TSkinCaptionText::image(text + QLatin1Char(' '), font, 1.0).isNull());
    font.setPointSize(font.pointSize() + 3);
    QVERIFY(TSkinCaptionText::image(text, font, 1.0).isNull());
    QVERIFY(TSkinCaptionText::image(QString(), font, 1.0).isNull());
}

void TestCaptionText::programEndsWhileDrawing()
{
    // A program that ends right after asking for a caption (its first text, so the worker is busy
    // loading fonts) ends cleanly: the worker is not left drawing without the application.
    for (int i = 0; i < 3; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--end-while-drawing")});
        QVERIFY(child.waitForFinished(30000));
        const QByteArray errors = child.readAllStandardError();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, errors.constData());
        QVERIFY2(!errors.contains("QFontDatabase"), errors.constData());
    }
}

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--end-while-drawing") == 0) {
        QApplication app(argc, argv);
        TSkinCaptionText::prepare(QStringLiteral("仪器设备管理系统软件Web版(Tavix)"),
                                  TSkinCaption::captionFont(QApplication::font()), 1.0);
        return 0;
    }
    QTEST_SET_MAIN_SOURCE_PATH
    return RunLayerTest<TestCaptionText>(argc, argv);
}

#include "tst_caption_text.moc"
