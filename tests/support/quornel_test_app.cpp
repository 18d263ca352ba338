#include <QUrl>

#include "EngineSetup.h"
#include "StartEnvironment.h"
#include "Startup.h"

// The program exactly as shipped, except that the start address comes from the test: argv[1].
int main(int argc, char *argv[])
{
    RecordStartEnvironment();
    SetHomeWhereUnset();
    PrepareBrowserEngine();
    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    if (argc > 1)
        settings.startUrl = QUrl(QString::fromLocal8Bit(argv[1]));
    return RunProgram(argv[0], settings);
}
