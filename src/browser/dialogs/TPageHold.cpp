/*
 * Ties one hold to an object's lifetime, skipping an owner that is gone.
 */
#include "TPageHold.h"

#include "TOpenDialogs.h"

TPageHold::TPageHold(TOpenDialogs *dialogs)
    : m_dialogs(dialogs)
{
    if (m_dialogs)
        m_dialogs->hold();
}

TPageHold::~TPageHold()
{
    if (m_dialogs)
        m_dialogs->release();
}
