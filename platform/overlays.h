#pragma once

class QWidget;

namespace platform {

// Where the window system lets no ordinary window float without taking the
// focus (a Wayland compositor manages every toplevel of its clients: sway
// tiles and focuses it), the driver's floating windows (notice, wheel-function
// panel) are shown as overlays instead: a picture of the window at its
// geometry, above every window, never focused, drawn anew at each show.
class Overlays
{
public:
    virtual ~Overlays() = default;

    // Shows or updates the overlay of `window` (its geometry, its content
    // drawn on a later turn of the main loop); false when it cannot, and the
    // caller shows the window itself.
    virtual bool show(QWidget *window) = 0;
    virtual void hide(QWidget *window) = 0;
};

} // namespace platform
