#pragma once

#include <QPointer>

class TOpenDialogs;

// While the program asks or does something no page may interrupt (from the confirmed exit on),
// the pages `dialogs` serves are held: a new window, script dialog, save, sign-in or print
// question from a page is answered at once as refused, and nothing new is shown. Holds nest; the
// last one to go releases the pages.
class TPageHold final
{
public:
    explicit TPageHold(TOpenDialogs *dialogs);
    ~TPageHold();
    TPageHold(const TPageHold &) = delete;
    TPageHold &operator=(const TPageHold &) = delete;

private:
    QPointer<TOpenDialogs> m_dialogs;
};
