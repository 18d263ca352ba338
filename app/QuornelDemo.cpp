#include "EngineSetup.h"
#include "StartEnvironment.h"
#include "Startup.h"

int main(int, char *argv[])
{
    // Before anything is set for the engine: the desktop's programs get what the program got.
    RecordStartEnvironment();
    SetHomeWhereUnset();
    PrepareBrowserEngine();
    return RunProgram(argv[0], TForm_Main::Settings::fromBuild());
}
