#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "platform/hid.h"

namespace platform {
class ModalRuns;
}

namespace platform::native {

class HidSysCalls;
class HidrawManager;

// Where the hidraw platform looks. Tests hand it a fake sysfs tree, a fake
// /dev and system calls of their own, and leave udev out.
struct HidrawEnvironment
{
    QString sysRoot = QStringLiteral("/sys");
    QString devRoot = QStringLiteral("/dev");
    HidSysCalls *calls = nullptr; // nullptr: the real system calls
    // Enumerate and watch hot-plug through libudev; without it the devices
    // present at open are read from sysfs and none come later.
    bool useUdev = true;
};

// HID managers on hidraw: enumeration and hot-plug through libudev, usage
// pages from our own reading of the report descriptors.
class HidrawSystem : public HidSystem
{
public:
    explicit HidrawSystem(HidrawEnvironment environment = {});
    ~HidrawSystem() override;

    std::unique_ptr<HidManager> createManager() override;

    // False, with the reason in *why, when no hidraw device can be found
    // now: no udev, or no hidraw device nodes at all.
    bool available(QString *why) const;
    // Logs that reason in one line, the first time a manager opens while
    // hidraw is unavailable; the managers still open and wait for devices.
    void logIfUnavailable();

    // Told of each input report a device read, once its callback is done;
    // the uinput poster keeps a resting pen in range by it.
    using ReportObserver = std::function<void(const HidDevice *device)>;
    void setReportObserver(ReportObserver observer) { m_reportObserver = std::move(observer); }
    const ReportObserver &reportObserver() const { return m_reportObserver; }

    // Matching, removal and input reports wait for these modal runs to end
    // (nullptr: delivered at once).
    void setModalRuns(ModalRuns *runs) { m_modalRuns = runs; }
    ModalRuns *modalRuns() const { return m_modalRuns; }

    // Whether seizing managers take over the tablets' event nodes. Without
    // the virtual devices nothing would move the pointer once the kernel's
    // driver lets go of the pen, so the driver leaves the nodes free until it
    // can post: devices open unseized meanwhile, and turning it on grabs the
    // event nodes of every open device of a seizing manager. On by default.
    void setTakeOver(bool takeOver);
    bool takesOver() const { return m_takeOver; }

    // Told when udev adds or changes the uinput node (its permissions may
    // have been granted), as the managers' monitors see it.
    void setUinputObserver(std::function<void()> observer) { m_uinputObserver = std::move(observer); }
    void uinputChanged() const;

    // Each manager registers itself for its life.
    void addManager(HidrawManager *manager);
    void removeManager(HidrawManager *manager);

    const HidrawEnvironment &environment() const { return m_environment; }
    HidSysCalls &calls() const;

private:
    HidrawEnvironment m_environment;
    bool m_takeOver = true;
    std::function<void()> m_uinputObserver;
    std::vector<HidrawManager *> m_managers;
    bool m_reported = false;
    ReportObserver m_reportObserver;
    ModalRuns *m_modalRuns = nullptr;
};

} // namespace platform::native
