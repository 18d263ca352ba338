#pragma once

// While the program asks its user something no page may cover (the exit question), pages are
// held: a new window, script dialog, save, sign-in or print question from a page is answered at
// once as refused, and nothing new is shown. Holds nest; the last one to go releases the pages.
class TPageHold final
{
public:
    TPageHold();
    ~TPageHold();
    TPageHold(const TPageHold &) = delete;
    TPageHold &operator=(const TPageHold &) = delete;

    static bool active();

private:
    static int s_holds;
};
