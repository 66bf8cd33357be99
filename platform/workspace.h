#pragma once

#include <functional>

#include <QString>
#include <QStringList>

namespace platform {

inline constexpr char kDriverBundleId[] = "com.orvane.OrvaneTabletDriver";
inline constexpr char kSettingBundleId[] = "com.orvane.OrvaneTabletSetting";
inline constexpr char kSettingInstallPath[] = "/Applications/OrvaneTablet/OrvaneTabletSetting.app";
inline constexpr char kDriverInstallPath[] = "/Applications/OrvaneTablet/Tools/OrvaneTabletDriver.app";

// The front application with every name it goes by. On Linux: bundleId is
// the file name of the window's program (of the process the X server knows
// for the window's client, else of its _NET_WM_PID), processName the class
// part of its WM_CLASS; otherNames holds the instance part, that program's
// file name, a Flatpak's application id, the AppImage's file and name it was
// started from, a Java program's archive and, when a desktop entry is found
// for the window (or named by its process's environment), the entry's
// desktop-file id, the identifier the settings application stores for it
// (StartupWMClass, else the program its Exec line really runs, a launcher's
// the program it launches) and its Name.
// One application is named alike by the per-application sets and by the
// double-click exceptions: the settings application stores the entry's
// identifier, while X11 shows a capitalised class and a lower-case instance
// ("Gimp-2.10", "gimp-2.10") and a browser calls itself "Google-chrome"
// where its entry says "Google Chrome".
struct FrontApplication
{
    QString bundleId; // empty when none is active
    QString processName; // on Linux: the window class of the front window
    QStringList otherNames = {};

    // processName, then otherNames; without empty or repeated ones.
    QStringList names() const;
    // True when identifier equals one of the names, ignoring case: a stored
    // per-application set's key or a fixed name. An empty one names nothing.
    bool isNamed(const QString &identifier) const;
    // True when one of the names contains part, ignoring case.
    bool hasNameContaining(const QString &part) const;
};

class Workspace
{
public:
    virtual ~Workspace() = default;

    // Running copies of an application; a program counts itself among its own.
    virtual int runningCount(const QString &bundleId) const = 0;
    // Calls back once when no copy of bundleId runs any more.
    virtual void watchDisappearance(const QString &bundleId, std::function<void()> callback) = 0;
    // Asks every running copy to end (never a kill).
    virtual void terminate(const QString &bundleId) = 0;
    // Launches an application by its install path, a desktop entry or an
    // executable; never through a shell. False when it cannot be started.
    virtual bool launch(const QString &path) = 0;
    // Opens a file or an address with the desktop's handler. False when no
    // handler can be asked. A handler may find only after this returned true
    // that nothing opens the file (a desktop without an application for its
    // type): then `failed` is called once, on a later turn of the main loop,
    // unless the workspace had stopped waiting for the handler by then.
    virtual bool open(const QString &pathOrUrl, std::function<void()> failed = {}) = 0;
    virtual FrontApplication frontApplication() const = 0;
    // Seconds.
    virtual double doubleClickInterval() const = 0;
};

} // namespace platform
