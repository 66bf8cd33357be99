/*
 * Turns KWin's window activations into the front application on a Plasma Wayland session. load()
 * writes the script into a temporary folder with this connection's bus name filled in, exports
 * this object so the script can call activated(), then asks KWin to load and start the script.
 * Each call from the script becomes m_current, which current() hands out. The destructor unloads
 * the script by the same plugin name and withdraws the export.
 */
#include "kwinactivewindow.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>

#include "platform/desktopapplications.h"
#include "platform/linux/dbusworkspace.h"
#include "platform/linux/linuxlog.h"

namespace platform::native {

namespace {

const QString kKWinService = QStringLiteral("org.kde.KWin");
const QString kScriptingPath = QStringLiteral("/Scripting");
const QString kScriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
const QString kObjectPath = QStringLiteral("/com/orvane/FrontWindow");
// Each driver's script goes by its own process: a second copy, which ends as
// soon as it finds the first one running, never unloads the first one's. A
// script left by a driver that crashed reports to a bus name that is gone.
QString pluginName()
{
    // loadScript and unloadScript must pass identical text, and both take it from this same
    // process id.
    return QStringLiteral("com.orvane.OrvaneTabletDriver.frontwindow.%1").arg(QCoreApplication::applicationPid());
}

// KWin answers at once unless it is wedged.
constexpr int kBusTimeoutMs = 2000;

// KWin 6 names its windows "window", KWin 5 "client"; the script serves both.
// %1: this connection's unique bus name.
constexpr char kScript[] = R"(
function report(window) {
    callDBus("%1", "/com/orvane/FrontWindow", "com.orvane.FrontWindow", "activated",
             window ? String(window.resourceClass) : "", window ? String(window.resourceName) : "",
             window ? String(window.pid) : "0");
}
if (workspace.windowActivated) {
    workspace.windowActivated.connect(report);
    report(workspace.activeWindow);
} else {
    workspace.clientActivated.connect(report);
    report(workspace.activeClient);
}
)";

QDBusMessage callScripting(const QString &method, const QList<QVariant> &args)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(kKWinService, kScriptingPath, kScriptingInterface, method);
    call.setArguments(args);
    // A call never launches KWin when it is absent; it fails instead.
    call.setAutoStartService(false);
    // Blocks for up to two seconds; a timeout or an error comes back as a message whose type is
    // not ReplyMessage, which each caller checks.
    return QDBusConnection::sessionBus().call(call, QDBus::Block, kBusTimeoutMs);
}

} // namespace

std::unique_ptr<KWinActiveWindow> KWinActiveWindow::connect(quint32 ownPid, QString *why)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        *why = QStringLiteral("no session bus");
        return nullptr;
    }
    if (!bus.interface() || !bus.interface()->isServiceRegistered(kKWinService)) {
        *why = QStringLiteral("KWin is not on the session bus");
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<KWinActiveWindow> window(new KWinActiveWindow(ownPid));
    if (!window->load(why))
        return nullptr;
    return window;
}

bool KWinActiveWindow::load(QString *why)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // QTemporaryDir is invalid when it could not create its folder.
    if (!m_folder.isValid()) {
        *why = QStringLiteral("no folder for the script");
        return false;
    }
    const QString path = m_folder.filePath(QStringLiteral("frontwindow.js"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QString::fromLatin1(kScript).arg(bus.baseService()).toUtf8()) < 0 || !file.flush()) {
        *why = QStringLiteral("cannot write the script: %1").arg(file.errorString());
        return false;
    }
    file.close();
    // Exported before the script starts, because the script reports the active window as soon as
    // it runs. Only the Q_SCRIPTABLE slot is exported.
    if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportScriptableSlots)) {
        *why = QStringLiteral("cannot export %1").arg(kObjectPath);
        return false;
    }
    const QDBusMessage loaded = callScripting(QStringLiteral("loadScript"), { path, pluginName() });
    // A negative script id counts as a refusal.
    if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().value(0).toInt() < 0) {
        *why = QStringLiteral("KWin refuses the script: %1")
                   .arg(loaded.errorMessage().isEmpty() ? QStringLiteral("no script id")
                                                        : loaded.errorMessage());
        bus.unregisterObject(kObjectPath);
        return false;
    }
    // Set before start, so that when start fails and connect drops the object, the destructor
    // still unloads the loaded script.
    m_loaded = true;
    // Runs every script loaded and not yet running: ours.
    const QDBusMessage started = callScripting(QStringLiteral("start"), {});
    if (started.type() != QDBusMessage::ReplyMessage) {
        *why = QStringLiteral("KWin does not start the script: %1").arg(started.errorMessage());
        return false;
    }
    return true;
}

KWinActiveWindow::~KWinActiveWindow()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Unloads only a script that KWin accepted.
    if (m_loaded)
        callScripting(QStringLiteral("unloadScript"), { pluginName() });
    bus.unregisterObject(kObjectPath);
}

void KWinActiveWindow::activated(const QString &windowClass, const QString &instance, const QString &pid)
{
    // Text that is not a number gives 0.
    const quint32 process = pid.toUInt();
    // The script sends "", "" and "0" when no window is active; nothing is in front then.
    if (windowClass.isEmpty() && instance.isEmpty() && !process) {
        m_current = {};
        return;
    }
    // The driver's own windows never count.
    if (process == m_ownPid)
        return;
    // Instance and class, each ending in a NUL, as X11's WM_CLASS property lays them out.
    const QByteArray wmClass = instance.toUtf8() + '\0' + windowClass.toUtf8() + '\0';
    FrontApplication front = frontApplicationFromWindow(wmClass, readWindowProcess(process), &m_entries);
    // When no bundle id comes back, the window class stands in.
    if (front.bundleId.isEmpty())
        front.bundleId = windowClass;
    m_current = front;
}

} // namespace platform::native
