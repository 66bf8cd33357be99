#pragma once

#include <functional>

#include <QList>
#include <QString>

#include "platform/linux/displayoutput.h"

namespace platform::native {

// What a compositor tells about its outputs, and how it turns one, through
// one of its own interfaces (Mutter's DisplayConfig, wlroots' and KDE's
// output management). The outputs carry the compositor's connector names and
// its layout (logical pixels, the space in which it maps an absolute pointer
// device); an output whose EDID the interface does not give has none.
class OutputSource
{
public:
    virtual ~OutputSource() = default;

    virtual QList<DisplayOutput> outputs() const = 0;
    // Turns the output on that connector to degrees (0, 90, 180, 270),
    // counter-clockwise as RandR turns; false with the reason in *why when the
    // compositor refuses or does not answer. The outputs read back the
    // compositor's new state before this returns true.
    virtual bool setRotation(const QString &connector, int degrees, QString *why) = 0;
    // Called after the outputs have changed, on a later turn of the main loop.
    virtual void onChanged(std::function<void()> callback) = 0;
};

} // namespace platform::native
