/*
 * Prepares the engine before RunProgram creates the QApplication, and returns its exit code.
 */
#include "EngineSetup.h"
#include "Startup.h"

int main(int, char *argv[])
{
    PrepareBrowserEngine();
    return RunProgram(argv[0], TForm_Main::Settings::fromBuild());
}
