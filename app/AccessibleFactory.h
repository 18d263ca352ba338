#pragma once

// Tells Qt's accessibility how to present the widgets of ours that it cannot read by itself: the
// status bar's panels, the skin's caption band, and whether a dialog is modal. Call once the
// QApplication exists.
void InstallAccessibleFactory();
