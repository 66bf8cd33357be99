/*
 * Holds the state the hidraw managers share: the environment, the take-over switch, the uinput and
 * report observers, the modal runs and the managers now alive. Each manager adds itself on
 * construction and removes itself on destruction, so setTakeOver can reach every live one.
 * available probes udev and the dev root for hidraw nodes, and logIfUnavailable logs its reason at
 * most once.
 */
#include "hidrawsystem.h"

#include <algorithm>

#include <QDir>

#include <libudev.h>

#include "platform/linux/hidrawmanager.h"
#include "platform/linux/hidsyscalls.h"
#include "platform/linux/linuxlog.h"

namespace platform::native {

HidrawSystem::HidrawSystem(HidrawEnvironment environment)
    : m_environment(std::move(environment))
{ }

HidrawSystem::~HidrawSystem() = default;

std::unique_ptr<HidManager> HidrawSystem::createManager()
{
    return std::make_unique<HidrawManager>(*this);
}

void HidrawSystem::setTakeOver(bool takeOver)
{
    // Setting the same value again returns early, so managers are not asked to seize twice.
    if (takeOver == m_takeOver)
        return;
    m_takeOver = takeOver;
    // Turning take-over off releases nothing here; only turning it on reaches the managers.
    if (!takeOver)
        return;
    for (HidrawManager *manager : m_managers)
        manager->seizeEventNodes();
}

void HidrawSystem::uinputChanged() const
{
    if (m_uinputObserver)
        m_uinputObserver();
}

void HidrawSystem::addManager(HidrawManager *manager)
{
    m_managers.push_back(manager);
}

void HidrawSystem::removeManager(HidrawManager *manager)
{
    m_managers.erase(std::remove(m_managers.begin(), m_managers.end(), manager), m_managers.end());
}

HidSysCalls &HidrawSystem::calls() const
{
    return m_environment.calls ? *m_environment.calls : HidSysCalls::system();
}

bool HidrawSystem::available(QString *why) const
{
    QString reason;
    // With useUdev off, only the dev root is checked.
    if (m_environment.useUdev) {
        udev *context = udev_new();
        if (!context)
            reason = QStringLiteral("no udev (cannot create a udev context)");
        else
            udev_unref(context);
    }
    if (reason.isEmpty()) {
        const QDir dev(m_environment.devRoot);
        // QDir::System is what lets the listing include device nodes, which are not regular files.
        if (dev.entryList({ QStringLiteral("hidraw*") }, QDir::System | QDir::Files | QDir::Dirs).isEmpty())
            reason = QStringLiteral(
                "no %1/hidraw* device nodes (no HID device connected, or the kernel lacks hidraw)")
                         .arg(m_environment.devRoot);
    }
    if (why)
        *why = reason;
    return reason.isEmpty();
}

void HidrawSystem::logIfUnavailable()
{
    // m_reported is set only when a reason was found, so checks that pass are repeated on later
    // opens until the first failure is logged.
    if (m_reported)
        return;
    QString why;
    if (available(&why))
        return;
    m_reported = true;
    qCInfo(lcLinux, "hidraw unavailable: %s", qPrintable(why));
}

} // namespace platform::native
