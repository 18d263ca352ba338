/*
 * Feeds combinations of the host's flags through THostSettings and compares what three functions
 * make of them: a list of engine attributes, a dialog mode, and lines naming the settings that
 * have no effect. Both tests get their input from settingsWith and differ only by their rows.
 * Settings go in and values come out, with no page loaded, so a core application is enough to run
 * them.
 */
#include <QTest>

#include "THostSettings.h"

using namespace EmbeddedWB;

// Lets the mode be a column of test data. The macro has to stand at global scope and before the
// first use of the type there.
Q_DECLARE_METATYPE(TPageDialogPolicy::Mode)

// The host's flags as the engine's page attributes and dialogs, and what of them is not carried out.
class TestHostSettings final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void attributes_data();
    void attributes();
    void dialogsAndWhatIsNotCarriedOut_data();
    void dialogsAndWhatIsNotCarriedOut();
};

namespace {

// The flags come in as plain integers so that rows can combine them freely. Fields not set here
// keep the defaults of THostSettings.
THostSettings settingsWith(uint download, uint ui, bool hideScrollBars)
{
    THostSettings settings;
    settings.DownloadOptions = TDownloadControlOptions::fromInt(download);
    settings.UserInterfaceOptions = TUserInterfaceOptions::fromInt(ui);
    settings.HideScrollBars = hideScrollBars;
    return settings;
}

// The three flags that allow something. Rows add prohibiting flags to them with OR, or leave some
// out to see what their absence does.
const uint Defaults = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS;

} // namespace

void TestHostSettings::attributes_data()
{
    QTest::addColumn<uint>("download");
    QTest::addColumn<uint>("ui");
    QTest::addColumn<bool>("hideScrollBars");
    // Images, scripts, playback only on a gesture, plug-ins, scroll bars.
    QTest::addColumn<QList<bool>>("on");

    QTest::newRow("defaults") << Defaults << 0u << false << QList<bool>{true, true, false, true, true};
    // Scripts, plug-ins and scroll bars stay on, because they are turned off by a flag and not by
    // the lack of one. Images go, and playback now needs a gesture.
    QTest::newRow("nothing allowed") << 0u << 0u << false << QList<bool>{false, true, true, true, true};
    // The cast matters: Qt Test requires each value to have exactly its column's type.
    QTest::newRow("no scripts") << uint(Defaults | DLCTL_NO_SCRIPTS) << 0u << false
                                << QList<bool>{true, false, false, true, true};
    QTest::newRow("no controls run") << uint(Defaults | DLCTL_NO_RUNACTIVEXCTLS) << 0u << false
                                     << QList<bool>{true, true, false, false, true};
    // These two flags are accepted but change no attribute, so the list equals that of the
    // defaults.
    QTest::newRow("what always holds") << uint(Defaults | DLCTL_NO_JAVA | DLCTL_NO_DLACTIVEXCTLS) << 0u << false
                                       << QList<bool>{true, true, false, true, true};
    // The interface flag and the separate HideScrollBars setting each suffice to turn the scroll
    // bars off.
    QTest::newRow("SCROLL_NO") << Defaults << uint(SCROLL_NO) << false << QList<bool>{true, true, false, true, false};
    QTest::newRow("HideScrollBars") << Defaults << 0u << true << QList<bool>{true, true, false, true, false};
    QTest::newRow("borders and flat bars keep the scroll bars")
        << Defaults << uint(NO3DBORDER | NO3DOUTERBORDER | FLAT_SCROLLBAR) << false
        << QList<bool>{true, true, false, true, true};
}

void TestHostSettings::attributes()
{
    QFETCH(uint, download);
    QFETCH(uint, ui);
    QFETCH(bool, hideScrollBars);
    QFETCH(QList<bool>, on);
    // The order must match both the values in the "on" column and the list HostAttributes returns,
    // since lists are compared position by position.
    const QList<QWebEngineSettings::WebAttribute> names{
        QWebEngineSettings::AutoLoadImages, QWebEngineSettings::JavascriptEnabled,
        QWebEngineSettings::PlaybackRequiresUserGesture, QWebEngineSettings::PluginsEnabled,
        QWebEngineSettings::ShowScrollBars};
    QList<THostAttribute> expected;
    for (qsizetype i = 0; i < names.size(); ++i)
        expected.append({names.at(i), on.at(i)});
    // Comparing whole lists also catches an attribute too many or one left out.
    QCOMPARE(HostAttributes(settingsWith(download, ui, hideScrollBars)), expected);
}

void TestHostSettings::dialogsAndWhatIsNotCarriedOut_data()
{
    QTest::addColumn<uint>("download");
    QTest::addColumn<bool>("replaceCaption");
    QTest::addColumn<bool>("enableDDE");
    QTest::addColumn<TPageDialogPolicy::Mode>("mode");
    QTest::addColumn<QStringList>("notCarriedOut"); // each line's first word

    QTest::newRow("defaults") << Defaults << false << false << TPageDialogPolicy::EngineDialogs << QStringList();
    QTest::newRow("captions replaced") << Defaults << true << false << TPageDialogPolicy::ApplicationDialogs
                                       << QStringList();
    // With both set, silence decides and the caption setting has no effect on the mode.
    QTest::newRow("silent wins over captions") << uint(Defaults | DLCTL_SILENT) << true << false << TPageDialogPolicy::Silent
                                               << QStringList();
    // DLCTL_BGSOUNDS is missing here as well, but only the missing DLCTL_VIDEOS is reported.
    QTest::newRow("videos off") << uint(DLCTL_DLIMAGES) << false << false << TPageDialogPolicy::EngineDialogs
                                << QStringList{"DLCTL_VIDEOS"};
    // Here it is flags that are set which get reported, and their order counts: the download flag
    // comes before EnableDDE.
    QTest::newRow("offline and DDE") << uint(Defaults | DLCTL_OFFLINE) << false << true << TPageDialogPolicy::EngineDialogs
                                     << QStringList{"DLCTL_OFFLINE", "EnableDDE"};
}

void TestHostSettings::dialogsAndWhatIsNotCarriedOut()
{
    QFETCH(uint, download);
    QFETCH(bool, replaceCaption);
    QFETCH(bool, enableDDE);
    QFETCH(TPageDialogPolicy::Mode, mode);
    QFETCH(QStringList, notCarriedOut);
    THostSettings settings = settingsWith(download, 0, false);
    settings.ReplaceCaption = replaceCaption;
    settings.EnableDDE = enableDDE;
    QCOMPARE(HostDialogMode(settings), mode);
    QStringList firstWords;
    for (const QString &line : NotCarriedOut(settings)) {
        // Each line starts with the setting's name, so "DLCTL_OFFLINE not carried out: ..." is cut
        // at its first space to DLCTL_OFFLINE. The explanation after the colon can change without
        // touching the rows.
        QVERIFY2(line.contains(QLatin1String(" not carried out: ")), qPrintable(line));
        firstWords << line.section(u' ', 0, 0);
    }
    QCOMPARE(firstWords, notCarriedOut);
}

QTEST_GUILESS_MAIN(TestHostSettings)
#include "tst_host_settings.moc"
