/*
 * Finds this program's virtual tablet among KWin's input devices and sets its output, using the
 * standard Properties Get and Set calls on the session bus. sysName() walks KWin's device list and
 * asks each device for its name and tablet-tool flag. assignOutput() stores the output in
 * m_pending, subscribes to deviceAdded once, and writes at once if the device is already listed.
 * Only a successful write clears m_pending, so deviceAdded writes only while an assignment is
 * outstanding.
 */
#include "kwininputdevice.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

#include "platform/linux/linuxlog.h"

namespace platform::native {

namespace {

const QString kKWinService = QStringLiteral("org.kde.KWin");
const QString kManagerPath = QStringLiteral("/org/kde/KWin/InputDevice");
const QString kManagerInterface = QStringLiteral("org.kde.KWin.InputDeviceManager");
const QString kDeviceInterface = QStringLiteral("org.kde.KWin.InputDevice");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// KWin answers at once unless it is wedged.
constexpr int kBusTimeoutMs = 2000;

QString devicePath(const QString &sysName)
{
    // For example "event7" gives "/org/kde/KWin/InputDevice/event7".
    return kManagerPath + u'/' + sysName;
}

// A property's value; invalid when KWin does not answer or has no such one.
QVariant busProperty(const QDBusConnection &bus, const QString &path, const QString &interface, const QString &name,
                  QString *error = nullptr)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kKWinService, path, kProperties, QStringLiteral("Get"));
    call.setArguments({ interface, name });
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kBusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        if (error)
            *error = reply.errorMessage();
        return {};
    }
    // Get returns the value wrapped in a D-Bus variant, which is unwrapped here.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

} // namespace

KWinInputDevice::KWinInputDevice(const QString &deviceName, QDBusConnection bus)
    : m_deviceName(deviceName)
    , m_bus(std::move(bus))
{
}

bool KWinInputDevice::runsSession(QDBusConnection bus)
{
    // && stops early, so a disconnected bus is never queried.
    return bus.isConnected() && qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        && bus.interface()->isServiceRegistered(kKWinService);
}

bool KWinInputDevice::isOurs(const QString &sysName) const
{
    const QString path = devicePath(sysName);
    // The tablet-tool flag is asked for only when the name matches. A missing property reads as an
    // empty string or false, so that device is not ours.
    return busProperty(m_bus, path, kDeviceInterface, QStringLiteral("name")).toString() == m_deviceName
        && busProperty(m_bus, path, kDeviceInterface, QStringLiteral("tabletTool")).toBool();
}

QString KWinInputDevice::sysName() const
{
    // Each Get blocks for up to two seconds, so a list of N devices costs one call plus up to 2N
    // more.
    const QStringList sysNames
        = busProperty(m_bus, kManagerPath, kManagerInterface, QStringLiteral("devicesSysNames")).toStringList();
    for (const QString &sysName : sysNames) {
        if (isOurs(sysName))
            return sysName;
    }
    return {};
}

QString KWinInputDevice::outputName() const
{
    const QString sys = sysName();
    if (sys.isEmpty())
        return {};
    return busProperty(m_bus, devicePath(sys), kDeviceInterface, QStringLiteral("outputName")).toString();
}

bool KWinInputDevice::assignOutput(const QString &outputName, QString *why)
{
    QString error;
    if (!busProperty(m_bus, kManagerPath, kManagerInterface, QStringLiteral("devicesSysNames"), &error).isValid()) {
        // The virtual backend, for one, reads no input devices and serves none.
        *why = QStringLiteral("KWin serves no input devices: %1").arg(error);
        return false;
    }
    // Set before the lookup, because write() sends m_pending.
    m_pending = outputName;
    if (!m_watching) {
        // m_watching stays false when the subscription fails, so the next assignOutput tries
        // again.
        m_watching = m_bus.connect(kKWinService, kManagerPath, kManagerInterface, QStringLiteral("deviceAdded"),
                                   this, SLOT(deviceAdded(QString)));
    }
    const QString sys = sysName();
    // Not listed yet: KWin announces the device once udev has told it.
    return sys.isEmpty() || write(sys, why);
}

void KWinInputDevice::deviceAdded(const QString &sysName)
{
    // Nothing is pending, for instance after a successful write.
    if (m_pending.isEmpty())
        return;
    if (!isOurs(sysName))
        return;
    QString why;
    // A failed write keeps m_pending, so another announcement of a matching device tries again.
    if (!write(sysName, &why))
        qCWarning(lcLinux).noquote() << QStringLiteral("cannot assign %1 to output %2: %3")
                                            .arg(m_deviceName, m_pending, why);
}

bool KWinInputDevice::write(const QString &sysName, QString *why)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(kKWinService, devicePath(sysName), kProperties, QStringLiteral("Set"));
    // The value must go out as a D-Bus variant, hence the QDBusVariant wrapper.
    call.setArguments({ kDeviceInterface, QStringLiteral("outputName"), QVariant::fromValue(QDBusVariant(m_pending)) });
    call.setAutoStartService(false);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kBusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        *why = QStringLiteral("KWin refused: %1").arg(reply.errorMessage());
        return false;
    }
    qCInfo(lcLinux).noquote() << QStringLiteral("%1 (%2) mapped onto output %3").arg(m_deviceName, sysName, m_pending);
    // Cleared so that later announcements write nothing.
    m_pending.clear();
    return true;
}

} // namespace platform::native
