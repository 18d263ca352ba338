#pragma once

class QAccessibleEvent;
class QAccessibleInterface;

// What the program's widgets report to assistive technology, put in the form and order a screen
// reader needs before it goes out:
// - a password field's text changes carry its mask characters, never the letters typed (Qt's line
//   edit reports the letters themselves, and a screen reader spoke them);
// - a field that gets the keyboard is announced before its caret moves (Qt's line edit and the
//   page's fields report the caret first, and Orca then took the focus change for a caret move
//   and said nothing);
// - the keyboard on the page's view is reported with the page's element that has it.
class TAccessibleUpdates final
{
public:
    TAccessibleUpdates() = delete;

    // Takes over QAccessible's update handler, once.
    static void install();

private:
    static void handle(QAccessibleEvent *event);
    static void forward(QAccessibleEvent *event);
    static void announceFocusInside(QAccessibleInterface *focused, int attempt = 0);
};
