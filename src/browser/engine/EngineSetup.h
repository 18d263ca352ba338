#pragma once

// Process-wide choices the browser engine needs before the QApplication exists.
// Call it first thing in main(), and in tests before constructing the application.
void PrepareBrowserEngine();

// True when the machine has no GPU render node, so OpenGL would be a software rasteriser.
bool OnlySoftwareOpenGL();

// Keeps the engine and Qt from starting a session bus where the session has none.
void KeepToTheSessionBus();

// Whether pages get the engine's File System Access API (showSaveFilePicker and the like): not
// from an engine that cannot give it safely.
bool PagesGetFileSystemAccess();
