#pragma once

#include <xcb/xcb.h>

namespace platform::native {

// Whether a compositing manager runs on the X screen: the manager owns the
// selection "_NET_WM_CM_S<screen>" for as long as it runs (EWMH). One round
// trip on `c`; false when the server cannot say (the connection broke), since
// an opaque window is readable with or without a compositor.
bool x11CompositingManagerRunning(xcb_connection_t *c, int screenNumber);

} // namespace platform::native
