#pragma once

// Tells Qt's accessibility how to present the widgets of ours that it cannot read by itself: the
// status bar's panels, the skin's caption band, a page's window, whether a dialog is modal and
// which dialogs are questions; and which windows the program has. Call once the QApplication
// exists, before anything asks for its interface.
void InstallAccessibleFactory();
