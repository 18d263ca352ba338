#include "WindowSystem.h"

// Windowing systems other than X11: Qt's own view of frames and titles is all there is.

namespace WindowSystem {

std::optional<QMargins> PublishedFrameExtents(const QWidget *)
{
    return std::nullopt;
}

std::optional<bool> WindowManagerAnnounced()
{
    return std::nullopt;
}

void PublishWindowName(const QWidget *, const QString &)
{
}

} // namespace WindowSystem
