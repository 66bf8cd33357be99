#pragma once

#include <memory>

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include "platform/desktopapplications.h"
#include "platform/linux/frontwindowsource.h"

namespace platform::native {

// The active window on KDE Plasma's Wayland session, where no ordinary client
// may list the windows: a KWin script, loaded over the session bus
// (org.kde.KWin /Scripting), calls this program back with the active
// window's class, instance name and process at each activation and once at
// its start. Native programs and Xwayland's alike; the process names the
// program, its Flatpak or AppImage, as for an X11 window.
class KWinActiveWindow : public QObject, public FrontWindowSource
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.orvane.FrontWindow")
public:
    // Null when KWin is not on the session bus or refuses the script; *why
    // says which.
    // The windows of process ownPid (this program's) never count.
    static std::unique_ptr<KWinActiveWindow> connect(quint32 ownPid, QString *why);
    ~KWinActiveWindow() override;

    FrontApplication current() override { return m_current; }

public slots:
    // The script's call. pid as text: the script's numbers reach the bus as
    // whatever type KWin's version makes of them.
    Q_SCRIPTABLE void activated(const QString &windowClass, const QString &instance, const QString &pid);

private:
    explicit KWinActiveWindow(quint32 ownPid)
        : m_ownPid(ownPid)
    { }
    bool load(QString *why);

    QTemporaryDir m_folder;
    quint32 m_ownPid;
    bool m_loaded = false;
    DesktopApplications m_entries;
    FrontApplication m_current;
};

} // namespace platform::native
