#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

// A test's own HOME and runtime folder (the engine and Qt write caches and settings there), set
// for as long as it lives.
class TestPlaces final
{
    Q_DISABLE_COPY_MOVE(TestPlaces)

public:
    TestPlaces()
    {
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (m_home.path() + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_CACHE_HOME", (m_home.path() + QStringLiteral("/.cache")).toUtf8());
    }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
};

// Like QTest's own main, with the test's own places: for a test of a layer below the program,
// which runs without the program's application set-up (TestMain.h has that one).
template <typename TestObject>
int RunLayerTest(int argc, char *argv[])
{
    TestPlaces places;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestObject tc;
    return QTest::qExec(&tc, argc, argv);
}
