#pragma once

#include "platform/workspace.h"

namespace platform::native {

// One reader of the window in front, for one kind of window or one desktop:
// X11 (Xwayland included), wlroots' foreign-toplevel list, KWin's script.
// LinuxWorkspace asks those the session offers (frontwindowsources.h).
class FrontWindowSource
{
public:
    virtual ~FrontWindowSource() = default;
    // The application of the front window this source knows of; an empty
    // one when it knows none in front. The driver's own windows never count:
    // while one of them is active the answer stays the one before.
    virtual FrontApplication current() = 0;
};

// The front application from what the X11 reader and the compositor's own
// reader (wlroots' list, KWin's script) say. Xwayland's window manager names
// an X11 window in front and, on some compositors, keeps naming it while a
// native window has the focus; the compositor knows every window but tells
// less of an X11 one (no process on wlroots). So the X11 answer counts when
// the compositor names none or the same application, the compositor's
// otherwise.
FrontApplication combineFrontApplications(const FrontApplication &x11, const FrontApplication &compositor);

} // namespace platform::native
