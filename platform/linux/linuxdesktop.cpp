/*
 * Builds the desktop services once, in declaration order: modal runs wrap the run loop, alerts and
 * file panels use the modal runs, and strings take the defaults' preferred languages. desktop()
 * and platform() return references into this object, so it must outlive what they return.
 */
#include "linuxdesktop.h"

#include <QStandardPaths>

#include "platform/linux/desktopdisplays.h"
#include "platform/linux/wayland/layershelloverlays.h"

namespace platform::native {

LinuxDesktop::LinuxDesktop(const QString &bundleId)
    : bundleId(bundleId)
    , modalRuns(&runLoop)
    , alerts(&modalRuns)
    , filePanels(&modalRuns)
    , defaults(bundleId)
    , strings(defaults.preferredLanguages())
    , displays(createDesktopDisplays(&displaysNote))
    , dataFolder(
          QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + bundleId)
{ }

Desktop LinuxDesktop::desktop(DistributedCenter &distributed, Workspace &workspace, Keyboard &keyboard)
{
    return Desktop { runLoop, local, distributed, *displays, workspace, defaults, strings, alerts, filePanels,
        keyboard, files, modalRuns, dataFolder, bundleId, overlays.get() };
}

Platform LinuxDesktop::platform(DistributedCenter &distributed, HidSystem &hid, UsbBus &usb,
    EventPoster &poster, ModifierTap &modifierTap, Workspace &workspace, Keyboard &keyboard)
{
    // Overlays are made on the first platform() call and kept; a desktop() call before that passes
    // a null overlays pointer.
    if (!overlays)
        overlays = createDriverOverlays();
    return Platform { desktop(distributed, workspace, keyboard), hid, usb, poster, modifierTap };
}

} // namespace platform::native
