#pragma once

class QString;
class QWidget;

// Gives the desktop (task bars, window lists) `name` as the name of the window, as it is.
//
// Qt's X11 platform publishes a window's title with " — " and the application's display name
// appended, unless the title already ends with that name; a window that draws its own caption
// publishes that caption instead, with this. Qt writes the name again whenever the title changes
// or the window gets a new native window, so call it after each. Does nothing off X11 or before
// the window has its native window.
void SetDesktopWindowName(const QWidget *window, const QString &name);
