#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "AppInfo.h"
#include "DialogWatch.h"
#include "EngineSetup.h"
#include "TBrowserProfile.h"

// Like QTest's own main, but with a private HOME and runtime folder (the engine writes caches
// there), the program's own application set-up, and a watch on dialogs left open.
template <typename TestObject>
int RunQuornelTest(int argc, char *argv[])
{
    QTemporaryDir home;
    QTemporaryDir runtime;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toUtf8());
    PrepareBrowserEngine();
    QApplication app(argc, argv);
    InitialiseApplication();
    app.setAttribute(Qt::AA_Use96Dpi, true);
    int result = 0;
    {
        DialogWatch watch;
        TestObject tc;
        result = QTest::qExec(&tc, argc, argv);
    }
    // One profile per test process, ended as the program ends it.
    TBrowserProfile::endProgram();
    return result;
}

#define QUORNEL_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char *argv[])                                                           \
    {                                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                             \
        return RunQuornelTest<TestObject>(argc, argv);                                         \
    }
