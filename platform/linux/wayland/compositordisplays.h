#pragma once

#include <memory>
#include <vector>

#include "platform/displays.h"
#include "platform/linux/wayland/outputsource.h"

namespace platform::native {

// The displays of a Wayland session as its compositor lays them out, read
// and turned through the compositor's own interface (an OutputSource), the
// same whatever Qt platform the program draws on: the connectors keep the
// compositor's names, not Xwayland's XWAYLAND<n>, and an output whose EDID
// the compositor does not give takes the one the kernel shows for that
// connector, so both programs, on xcb or on wayland, give a display the same
// id and find the pen display by its product name.
class CompositorDisplays : public Displays
{
public:
    // drmFolder: where the kernel lists the connectors (tests name their own).
    explicit CompositorDisplays(std::unique_ptr<OutputSource> source,
                                const QString &drmFolder = QStringLiteral("/sys/class/drm"));
    ~CompositorDisplays() override;

    QList<DisplayInfo> displays() const override;
    // The compositor's own transform of the display's output.
    int rotation(quint32 id) const override;
    bool setRotation(quint32 id, int degrees) override;
    // The compositor's name of the display's output ("DP-1"); empty when
    // there is no such display.
    QString outputName(quint32 id) const;
    void onChanged(std::function<void()> callback) override;
    QPointF pointerPosition() const override;
    // Qt's screens: logical pixels in the compositor's layout; the main
    // display's corner lies between.
    WindowSpace windowSpace() const override;
    // Qt's screen named after the output (the wayland platform), else the one
    // at the output's place in the layout (xcb through Xwayland, whose
    // outputs carry no connector names).
    QScreen *windowScreen(quint32 id) const override;
    // Under sway (its command socket in $SWAYSOCK), moves the window to the
    // display's output, full screen, and focuses it, as soon as sway has
    // mapped it (asked again until then, for up to kPresentSeconds).
    void present(quint32 id, QWindow *window) override;
    static constexpr double kPresentSeconds = 3.0;

private:
    QList<DisplayOutput> outputs() const;

    std::unique_ptr<OutputSource> m_source;
    QString m_drmFolder;
};

} // namespace platform::native
