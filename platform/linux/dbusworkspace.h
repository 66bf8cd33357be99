#pragma once

#include <functional>
#include <memory>

#include "platform/workspace.h"

class QByteArray;

namespace platform {
class DesktopApplications;
}

namespace platform::native {

class FrontWindowSource;
class X11ActiveWindow;

// What the workspace reads of the process behind a window, in /proc/<pid>.
// The pid is the one the X server knows for the window's client (the
// X-Resource extension's answer): a sandboxed program's _NET_WM_PID is a
// number inside its sandbox, which names another process, or none, here.
struct WindowProcess
{
    QString executable; // the program file "exe" names
    QString flatpakId = {}; // a Flatpak's application id: "root/.flatpak-info"
    // The AppImage whose program it runs: APPIMAGE of "environ", when the
    // program lies in the image's APPDIR.
    QString appImage = {};
};

// The facts of process pid under procRoot ("/proc"; a test's own tree), each
// empty where it cannot be read.
WindowProcess readWindowProcess(quint32 pid, const QString &procRoot = QStringLiteral("/proc"));

// The front application from the properties of the active window and its
// process: its WM_CLASS value (instance name and class name, each ended by a
// NUL) gives the process name (the class; the instance name when the class is
// empty); the program file gives the bundle identifier (its file name). The
// other names are the instance name, the program's file name, the Flatpak's
// application id, the AppImage's file name and appImageName() and, when
// `entries` has one for the window, the desktop entry's file id, identifier
// and Name. Empty fields where a property is missing.
FrontApplication frontApplicationFromWindow(
    const QByteArray &wmClass, const WindowProcess &process, DesktopApplications *entries = nullptr);

// The workspace of a Linux desktop.
//
// Running copies are counted through session-bus names: each of our programs
// owns the name that is its bundle identifier ("com.orvane.OrvaneTabletDriver",
// "com.orvane.OrvaneTabletSetting"). The constructor claims it without
// queueing, so a second copy finds it taken: that copy counts 2 of itself.
//
// Each program exports /com/orvane/Application, interface
// com.orvane.Application, with the methods Quit() and Raise(); terminate()
// and raise() call them on the owner of a bundle identifier's name. The
// handlers run on a later turn of the main loop.
//
// Programs start without a shell: the install paths of our two programs
// resolve to the executables "OrvaneTabletSetting" and "OrvaneTabletDriver"
// in $OV_BIN_DIR, else beside the running executable; a ".desktop" file runs
// its Exec command (split on blanks and double quotes, field codes dropped);
// any other executable file runs as it is, without arguments.
//
// Files inside the settings application's install path (its setup guides in
// "Contents/Resources") are opened from the installed resource folder
// (resourceFolder(): $OV_RESOURCES, else the share folder beside the program).
// Files and addresses go to the desktop's opener on $PATH, "xdg-open", else
// "gio open", without a shell, as one argument that cannot be read as an
// option: a file address must name a path from the root. The opener answers
// with its exit code once it handed the file to an application or found
// none (xdg-open: 3 when a tool it needs is missing, 4 when nothing could
// open it): a code other than 0 is the failure that open() reports late. It
// is waited for without blocking and only until the opener deadline; it
// runs in a session of its own and is never stopped by us, so that an opener
// still running the viewer outlives this program (the driver opens the
// setup guide on its way out).
//
// The front application comes from the readers the session offers, chosen
// when they are first needed: the X11 active window's whenever an X server
// answers on $DISPLAY (Xwayland too, whatever Qt platform this program draws
// with), and in a Wayland session the compositor's own: wlroots'
// foreign-toplevel list, else KWin's script; on other compositors (GNOME's)
// native programs stay unknown, which is logged once. Each reader keeps its
// answer current from notices on the main loop; combineFrontApplications()
// makes one of the two. The program's own windows never count.
//
// Build it on the main thread, after the application object, early: the
// name is claimed in the constructor.
class LinuxWorkspace : public Workspace
{
public:
    explicit LinuxWorkspace(const QString &ownBundleId);
    ~LinuxWorkspace() override;

    int runningCount(const QString &bundleId) const override;
    // Calls back once when the bundle identifier's name loses its owner.
    void watchDisappearance(const QString &bundleId, std::function<void()> callback) override;
    void terminate(const QString &bundleId) override;
    bool launch(const QString &path) override;
    bool open(const QString &pathOrUrl, std::function<void()> failed = {}) override;
    FrontApplication frontApplication() const override;
    double doubleClickInterval() const override;

    // How long open() waits for the opener's answer, in milliseconds.
    void setOpenerDeadline(int milliseconds) { m_openerDeadlineMs = milliseconds; }
    // Asks the running copy of bundleId to bring its window forward.
    void raise(const QString &bundleId);
    void setQuitHandler(std::function<void()> handler);
    void setRaiseHandler(std::function<void()> handler);
    // Opens the front window's readers now rather than at the first
    // question: the compositor's readers learn the active window from
    // notices that arrive after they start.
    void watchFrontWindow() const;
    // The process whose windows are this program's own and never in front:
    // this one unless a test names another before the first question (its
    // own connection plays the other programs' windows).
    void setOwnProcess(quint32 pid) { m_ownPid = pid; }
    // X requests the front application's connection has sent so far.
    quint64 frontWindowRequests() const;
    // True when this process holds its own bundle identifier's name.
    bool ownsName() const;

private:
    class Bus;
    std::unique_ptr<Bus> m_bus;
    // Opened at the first question.
    mutable bool m_frontOpened = false;
    quint32 m_ownPid;
    mutable std::unique_ptr<X11ActiveWindow> m_x11;
    mutable std::unique_ptr<FrontWindowSource> m_compositor;
    // An opener that hands the file over ends as soon as it did; one on a
    // desktop it does not know runs the viewer itself until that is closed.
    int m_openerDeadlineMs = 10000;
};

} // namespace platform::native
