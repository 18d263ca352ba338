#pragma once

#include <QApplication>
#include <QTest>
#include <QtPlugin>

#include "AccessibleFactory.h"
#include "AppInfo.h"
#include "DialogWatch.h"
#include "EngineSetup.h"
#include "StartEnvironment.h"
#include "TBrowserProfile.h"
#include "TestPlaces.h"

// The tests drive the printing classes themselves: the printing plugin is linked in, not loaded.
Q_IMPORT_PLUGIN(TPrintingPlugin)

// Like QTest's own main, but with the test's own places, the program's own application set-up,
// and a watch on dialogs left open.
template <typename TestObject>
int RunQuornelTest(int argc, char *argv[])
{
    TestPlaces places;
    // The test's places are what the program is started with; the engine's settings come after.
    RecordStartEnvironment();
    PrepareBrowserEngine();
    QApplication app(argc, argv);
    InitialiseApplication();
    InstallAccessibleFactory();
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
