#pragma once

#include <functional>

#include <vector>

#include <QList>
#include <QObject>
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

// The observers of an OutputSource: told on a later turn of the main loop,
// once for any number of changes until then, so that an observer never runs
// inside a call that it made itself.
class OutputObservers
{
public:
    void add(std::function<void()> callback) { m_callbacks.push_back(std::move(callback)); }
    void notifyLater();

private:
    std::vector<std::function<void()>> m_callbacks;
    bool m_queued = false;
    QObject m_context;
};

} // namespace platform::native
