#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace platform::native {

// One of our virtual devices as KWin (KDE Plasma on Wayland) sees it, through
// KWin's input-device interface on the session bus. KWin 5.27 maps a tablet
// onto one output: the one assigned to its device, else the active window's,
// else the active output; this assigns the output. KWin lists its devices by
// kernel name (eventN) at /org/kde/KWin/InputDevice (devicesSysNames) and
// serves each at /org/kde/KWin/InputDevice/<eventN> with its name, whether it
// is a tablet tool, and the writable outputName. A device KWin does not list
// yet (a uinput device just made) gets its output when KWin announces it.
class KWinInputDevice : public QObject
{
    Q_OBJECT
public:
    // deviceName: the name the device was made with; only a tablet tool of
    // that name is taken.
    explicit KWinInputDevice(const QString &deviceName, QDBusConnection bus = QDBusConnection::sessionBus());

    // KWin is the Wayland compositor of this session (it is on the bus and a
    // Wayland session is named).
    static bool runsSession(QDBusConnection bus = QDBusConnection::sessionBus());

    // Assigns the device to the output (connector name, e.g. "DP-1"): now when
    // KWin lists the device, else once it does. False with the reason when
    // KWin serves no input devices or refused the output.
    bool assignOutput(const QString &outputName, QString *why);
    // The output KWin has assigned the device; empty when none, or when KWin
    // does not list it.
    QString outputName() const;
    // KWin's kernel name of the device; empty when it does not list it.
    QString sysName() const;

private Q_SLOTS:
    void deviceAdded(const QString &sysName);

private:
    // KWin's device of that kernel name is a tablet tool of our name.
    bool isOurs(const QString &sysName) const;
    bool write(const QString &sysName, QString *why);

    QString m_deviceName;
    QDBusConnection m_bus;
    QString m_pending; // output to assign once KWin lists the device
    bool m_watching = false;
};

} // namespace platform::native
