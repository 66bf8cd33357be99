#pragma once

// A platform of the simulated services whose displays are live ones (an X
// server's RandR, a compositor's outputs), for the tests that show the
// settings program's windows on them; and the tablet page of a pen display
// as the calibration window asks it.

#include <QVariant>
#include <QVariantMap>

#include "platform/platform.h"
#include "platform/sim/simplatform.h"
#include "settings/calibwinctrl.h"
#include "store/ovpublicdefine.h"

// The simulated services of one program with the live X desktop's displays
// in place of the simulated ones.
struct LiveDisplaysPlatform
{
    LiveDisplaysPlatform(platform::Displays &displays, const char *bundleId)
        : sim(bus, QLatin1String(bundleId))
        , platform { { sim.runLoop, sim.local, sim.distributed, displays, sim.workspace, sim.defaults,
                         sim.strings, sim.alerts, sim.filePanels, sim.keyboard, sim.files, sim.modalRuns,
                         sim.platform().dataFolder, sim.platform().bundleId },
            sim.hid, sim.usb, sim.poster, sim.modifierTap }
    { }

    platform::sim::SimBus bus;
    platform::sim::SimPlatform sim;
    platform::Platform platform;
};

// The tablet page of a pen display mapped to one display, as the calibration
// window asks it.
struct PenDisplayPage : settings::CalibWinDelegate
{
    QVariantMap monitor;

    QVariant calibConfiguration(const QString &category, const QString &key) const override
    {
        return category == store::OVCFGMonitor ? monitor.value(key) : QVariant();
    }
    void desCalib() override { }
};
