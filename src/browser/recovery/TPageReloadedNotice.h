#pragma once

#include "TPageStrip.h"

class QPushButton;

// A strip along the top of a page that was loaded again after its renderer died: says so, so that
// the user knows why what they had typed is gone. It goes with the next load, or when closed.
// For a screen reader it is a notification, read out as it appears.
class TPageReloadedNotice final : public TPageStrip
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPageReloadedNotice)

public:
    explicit TPageReloadedNotice(QWidget *page);

    QPushButton *Button_Close() const { return m_close; }

private:
    QPushButton *m_close = nullptr;
};
