#include "dbusworkspace.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTimer>
#include <QUrl>

#include "platform/desktopapplications.h"
#include "platform/desktopentry.h"
#include "platform/files.h"
#include "platform/linux/desktopdisplays.h"
#include "platform/linux/frontwindowsource.h"
#include "platform/linux/linuxlog.h"
#include "platform/linux/wayland/kwinactivewindow.h"
#include "platform/linux/wayland/wlrforeigntoplevel.h"
#include "platform/linux/x11/x11activewindow.h"
#include "platform/setupguide.h"
#include "platform/stringtable.h"

#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace platform::native {

namespace {

const QString kAppPath = QStringLiteral("/com/orvane/Application");
const QString kAppInterface = QStringLiteral("com.orvane.Application");
const QString kDBusService = QStringLiteral("org.freedesktop.DBus");
const QString kDBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kDBusInterface = QStringLiteral("org.freedesktop.DBus");

// Questions to the bus daemon; it answers at once unless it is wedged.
constexpr int kBusTimeoutMs = 2000;

// RequestName flag and replies (D-Bus specification).
constexpr uint kDoNotQueue = 0x4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;

QString binFolder()
{
    const QString fromEnv = qEnvironmentVariable("OV_BIN_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

std::optional<QStringList> desktopEntryCommand(const QString &path, QString *why)
{
    const std::optional<QHash<QString, QString>> entry = readDesktopEntry(path);
    if (!entry) {
        *why = QStringLiteral("not a readable desktop entry");
        return std::nullopt;
    }
    const auto exec = entry->constFind(QStringLiteral("Exec"));
    if (exec == entry->constEnd()) {
        *why = QStringLiteral("it has no Exec line");
        return std::nullopt;
    }
    const auto command = splitExec(*exec);
    if (!command)
        *why = QStringLiteral("its Exec line cannot be read");
    return command;
}

// readlink() of a link to a file that was replaced since (an upgraded
// program still running) ends in this.
const QString kDeletedSuffix = QStringLiteral(" (deleted)");

// A process's environment is far smaller; a larger one is not searched.
constexpr qint64 kMaxEnvironBytes = 1024 * 1024;
constexpr qint64 kMaxFlatpakInfoBytes = 64 * 1024;

QString linkTarget(const QString &link)
{
    char target[4096];
    const QByteArray name = QFile::encodeName(link);
    const ssize_t length = ::readlink(name.constData(), target, sizeof target);
    if (length <= 0 || size_t(length) >= sizeof target)
        return {};
    return QString::fromLocal8Bit(target, length);
}

// "name" of the "[Application]" group of a key file.
QString flatpakApplicationId(const QByteArray &info)
{
    bool inGroup = false;
    for (QByteArray line : info.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inGroup = line == "[Application]";
        } else if (inGroup && line.startsWith("name=")) {
            return QString::fromUtf8(line.mid(5).trimmed());
        }
    }
    return {};
}

// The desktop's opener: its program and the arguments before the file.
struct Opener
{
    QString program;
    QStringList arguments;
};

std::optional<Opener> desktopOpener()
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty())
        return Opener { xdgOpen, {} };
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (!gio.isEmpty())
        return Opener { gio, { QStringLiteral("open") } };
    return std::nullopt;
}

} // namespace

WindowProcess readWindowProcess(quint32 pid, const QString &procRoot)
{
    WindowProcess process;
    if (!pid)
        return process;
    const QString folder = procRoot + u'/' + QString::number(pid);
    process.executable = linkTarget(folder + QStringLiteral("/exe"));
    // Readable for the user's own processes, as the desktop portal reads it.
    if (const auto info = readRegularFile(folder + QStringLiteral("/root/.flatpak-info"), kMaxFlatpakInfoBytes))
        process.flatpakId = flatpakApplicationId(*info);
    if (const auto environ = readRegularFile(folder + QStringLiteral("/environ"), kMaxEnvironBytes)) {
        QString appImage;
        QString appDir;
        for (const QByteArray &variable : environ->split('\0')) {
            if (appImage.isEmpty() && variable.startsWith("APPIMAGE="))
                appImage = QString::fromLocal8Bit(variable.mid(9));
            else if (appDir.isEmpty() && variable.startsWith("APPDIR="))
                appDir = QString::fromLocal8Bit(variable.mid(7));
        }
        // Whatever an AppImage starts inherits its variables (the browser a
        // help link opens): only a program of the image's own is the
        // AppImage's.
        if (!appDir.isEmpty() && process.executable.startsWith(QDir::cleanPath(appDir) + u'/'))
            process.appImage = appImage;
    }
    return process;
}

FrontApplication frontApplicationFromWindow(
    const QByteArray &wmClass, const WindowProcess &process, DesktopApplications *entries)
{
    FrontApplication front;
    const QList<QByteArray> names = wmClass.split('\0');
    const QString instance = QString::fromUtf8(names.value(0));
    const QString className = QString::fromUtf8(names.value(1));
    front.processName = className.isEmpty() ? instance : className;
    QString program = process.executable;
    if (program.endsWith(kDeletedSuffix))
        program.chop(kDeletedSuffix.size());
    front.bundleId = program.section(u'/', -1);
    front.otherNames << instance << front.bundleId;
    // The AppImage's own names: the program inside runs from a mount
    // point under a name of its own.
    const QString appImageFile = process.appImage.section(u'/', -1);
    const QString appImage = appImageName(appImageFile);
    front.otherNames << process.flatpakId << appImageFile << appImage;
    if (entries) {
        // A script's window shows its interpreter as the program
        // ("python3.11" for mypaint); its entry is found by the instance name.
        const QStringList classes { className, instance };
        QStringList programs { front.bundleId, instance };
        if (!appImageFile.isEmpty())
            programs << appImage;
        if (const std::optional<DesktopApplication> app = entries->find(classes, programs, process.flatpakId))
            front.otherNames << app->fileId << app->identifier << app->name;
    }
    front.otherNames = front.names().mid(front.processName.isEmpty() ? 0 : 1);
    return front;
}

// The exported application object and the bus calls, on the main thread.
class LinuxWorkspace::Bus : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.orvane.Application")
public:
    explicit Bus(const QString &ownBundleId)
        : m_ownId(ownBundleId)
        , m_bus(QDBusConnection::sessionBus())
    {
        if (!m_bus.isConnected()) {
            qCWarning(lcLinux, "cannot count running copies of %s: no session bus", qPrintable(m_ownId));
            return;
        }
        // Exported before the name is claimed: whoever finds the name can call at once.
        if (!m_bus.registerObject(kAppPath, this, QDBusConnection::ExportScriptableSlots))
            qCWarning(lcLinux, "cannot export %s: %s", qPrintable(kAppPath), qPrintable(m_bus.lastError().message()));
        const QDBusMessage reply = callDaemon(QStringLiteral("RequestName"), {m_ownId, kDoNotQueue});
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const uint result = reply.arguments().first().toUInt();
            m_ownsName = result == kPrimaryOwner || result == kAlreadyOwner;
        } else {
            qCWarning(lcLinux, "cannot claim the name %s: %s", qPrintable(m_ownId), qPrintable(reply.errorMessage()));
        }
    }

    ~Bus() override
    {
        if (!m_bus.isConnected())
            return;
        m_bus.unregisterObject(kAppPath);
        if (m_ownsName) {
            QDBusMessage release = QDBusMessage::createMethodCall(kDBusService, kDBusPath, kDBusInterface,
                                                                  QStringLiteral("ReleaseName"));
            release << m_ownId;
            m_bus.send(release);
        }
    }

    QDBusMessage callDaemon(const QString &method, const QList<QVariant> &args) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kDBusService, kDBusPath, kDBusInterface, method);
        call.setArguments(args);
        return m_bus.call(call, QDBus::Block, kBusTimeoutMs);
    }

    bool hasOwner(const QString &name) const
    {
        if (!m_bus.isConnected())
            return false;
        const QDBusMessage reply = callDaemon(QStringLiteral("NameHasOwner"), {name});
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().first().toBool();
    }

    // Fire and forget: the answer, or the error when nobody owns the name,
    // is of no use.
    void callApplication(const QString &bundleId, const QString &method)
    {
        if (!m_bus.isConnected())
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(bundleId, kAppPath, kAppInterface, method);
        call.setAutoStartService(false);
        m_bus.send(call);
    }

    void watch(const QString &bundleId, std::function<void()> callback)
    {
        if (!m_bus.isConnected())
            return;
        auto *watcher = new QDBusServiceWatcher(bundleId, m_bus, QDBusServiceWatcher::WatchForUnregistration, this);
        connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this,
                [watcher, callback = std::move(callback)] {
                    if (!watcher->property("fired").toBool()) {
                        watcher->setProperty("fired", true);
                        watcher->deleteLater();
                        callback();
                    }
                });
    }

    QString m_ownId;
    QDBusConnection m_bus;
    bool m_ownsName = false;
    std::function<void()> m_quit;
    std::function<void()> m_raise;

public slots:
    // The handlers run on a later turn, so that one which ends the program or
    // drops the workspace does not pull this object away under the bus.
    Q_SCRIPTABLE void Quit() { runLater(m_quit, "Quit"); }
    Q_SCRIPTABLE void Raise() { runLater(m_raise, "Raise"); }

private:
    void runLater(const std::function<void()> &handler, const char *what)
    {
        if (!handler) {
            qCWarning(lcLinux, "cannot %s %s: nothing handles it", what, qPrintable(m_ownId));
            return;
        }
        QMetaObject::invokeMethod(this, handler, Qt::QueuedConnection);
    }
};

LinuxWorkspace::LinuxWorkspace(const QString &ownBundleId)
    : m_bus(std::make_unique<Bus>(ownBundleId))
    , m_ownPid(quint32(::getpid()))
{
}

LinuxWorkspace::~LinuxWorkspace() = default;

int LinuxWorkspace::runningCount(const QString &bundleId) const
{
    if (bundleId == m_bus->m_ownId)
        return 1 + (!m_bus->m_ownsName && m_bus->hasOwner(bundleId) ? 1 : 0);
    return m_bus->hasOwner(bundleId) ? 1 : 0;
}

void LinuxWorkspace::watchDisappearance(const QString &bundleId, std::function<void()> callback)
{
    m_bus->watch(bundleId, std::move(callback));
}

void LinuxWorkspace::terminate(const QString &bundleId)
{
    m_bus->callApplication(bundleId, QStringLiteral("Quit"));
}

void LinuxWorkspace::raise(const QString &bundleId)
{
    m_bus->callApplication(bundleId, QStringLiteral("Raise"));
}

void LinuxWorkspace::setQuitHandler(std::function<void()> handler)
{
    m_bus->m_quit = std::move(handler);
}

void LinuxWorkspace::setRaiseHandler(std::function<void()> handler)
{
    m_bus->m_raise = std::move(handler);
}

bool LinuxWorkspace::ownsName() const
{
    return m_bus->m_ownsName;
}

bool LinuxWorkspace::launch(const QString &path)
{
    QString program;
    QStringList arguments;
    QString why;
    const QString clean = QDir::cleanPath(path);
    if (clean == QLatin1String(kSettingInstallPath) || clean == QLatin1String(kDriverInstallPath)) {
        const QString name = clean == QLatin1String(kSettingInstallPath) ? QStringLiteral("OrvaneTabletSetting")
                                                                         : QStringLiteral("OrvaneTabletDriver");
        const QString candidate = QDir(binFolder()).filePath(name);
        if (isExecutableFile(candidate))
            program = candidate;
        else
            why = QStringLiteral("%1 is not an executable file").arg(candidate);
    } else if (path.endsWith(QLatin1String(".desktop"))) {
        if (const auto command = desktopEntryCommand(path, &why)) {
            program = command->first();
            arguments = command->mid(1);
        }
    } else if (isExecutableFile(path)) {
        program = QFileInfo(path).absoluteFilePath();
    } else {
        why = QStringLiteral("not an application or an executable file");
    }
    if (program.isEmpty()) {
        qCWarning(lcLinux, "cannot launch %s: %s", qPrintable(path), qPrintable(why));
        return false;
    }
    if (!QProcess::startDetached(program, arguments)) {
        qCWarning(lcLinux, "cannot launch %s: %s does not start", qPrintable(path), qPrintable(program));
        return false;
    }
    return true;
}

bool LinuxWorkspace::open(const QString &pathOrUrl, std::function<void()> failed)
{
    // The lines name what was tried: the installed file, not the install path
    // it was asked by.
    QString tried = pathOrUrl;
    QUrl url;
    if (pathOrUrl.startsWith(u'/')) {
        tried = installedResourcePath(pathOrUrl);
        url = QUrl::fromLocalFile(tried);
    } else {
        url = QUrl(pathOrUrl, QUrl::StrictMode);
    }
    if (!url.isValid() || url.scheme().isEmpty()) {
        qCWarning(lcLinux, "cannot open %s: not a path or an address", qPrintable(tried));
        return false;
    }
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        qCWarning(lcLinux, "cannot open %s: no desktop session in this program", qPrintable(tried));
        return false;
    }
    const std::optional<Opener> opener = desktopOpener();
    if (!opener) {
        qCWarning(lcLinux, "cannot open %s: the desktop has no handler for it", qPrintable(tried));
        return false;
    }
    // A file goes by its path: every opener takes one, while not every
    // application that an opener hands a file address reads it.
    const QString argument = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    // The opener reads a word that begins with '-' as one of its options
    // ("file:--help" is "--help"), and a relative path from wherever this
    // program runs: a file is opened by its path from the root only. An
    // address begins with its scheme, a letter.
    if (url.isLocalFile() ? !argument.startsWith(u'/') : argument.startsWith(u'-')) {
        qCWarning(lcLinux, "cannot open %s: not a path or an address", qPrintable(tried));
        return false;
    }
    auto *process = new QProcess;
    process->setProgram(opener->program);
    process->setArguments(opener->arguments + QStringList { argument });
    // The opener's own words about a failure go where ours do; nothing of
    // its output passes through this program, which may end first.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setChildProcessModifier([] { ::setsid(); });
    // Emptied when the opener ends and at the deadline: a caller's callback
    // is not kept alive by an opener that never answers.
    auto failure = std::make_shared<std::function<void()>>(std::move(failed));
    const QString name = QFileInfo(opener->program).fileName();
    const auto ended = [process, tried, name, failure](const QString &why) {
        process->deleteLater();
        const std::function<void()> report = std::exchange(*failure, nullptr);
        if (why.isEmpty())
            return;
        qCWarning(lcLinux, "cannot open %s: %s %s", qPrintable(tried), qPrintable(name), qPrintable(why));
        if (report)
            report();
    };
    // The connections capture no workspace: an opener may answer after it is gone.
    QObject::connect(process, &QProcess::finished, process, [ended](int code, QProcess::ExitStatus status) {
        if (status == QProcess::CrashExit)
            ended(QStringLiteral("was ended by a signal"));
        else
            ended(code == 0 ? QString() : QStringLiteral("exited with %1").arg(code));
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [ended](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended(QStringLiteral("does not start"));
    });
    // An opener still running then is taken to run the viewer itself: what
    // it answers later is logged only.
    auto *deadline = new QTimer(process);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, process, [failure] { *failure = nullptr; });
    deadline->start(m_openerDeadlineMs);
    // Not deleted while it runs: that would kill the opener, and the viewer
    // with it.
    process->start();
    return true;
}

void LinuxWorkspace::watchFrontWindow() const
{
    if (m_frontOpened)
        return;
    m_frontOpened = true;
    m_x11 = X11ActiveWindow::connect(m_ownPid);
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    // This program's own windows, by the app_id Qt gives them on Wayland.
    QStringList own { QCoreApplication::applicationName(), m_bus->m_ownId };
    if (const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        own << app->desktopFileName();
    QString whyNotList;
    m_compositor = WlrForeignToplevel::connect(own, &whyNotList);
    if (m_compositor)
        return;
    QString whyNotKWin;
    m_compositor = KWinActiveWindow::connect(m_ownPid, &whyNotKWin);
    if (m_compositor)
        return;
    qCInfo(lcLinux, "cannot name native Wayland programs in front: %s, %s; X11 programs only",
        qPrintable(whyNotList), qPrintable(whyNotKWin));
}

FrontApplication LinuxWorkspace::frontApplication() const
{
    watchFrontWindow();
    const FrontApplication x11 = m_x11 ? m_x11->current() : FrontApplication();
    return m_compositor ? combineFrontApplications(x11, m_compositor->current()) : x11;
}

quint64 LinuxWorkspace::frontWindowRequests() const
{
    return m_x11 ? m_x11->requests() : 0;
}

double LinuxWorkspace::doubleClickInterval() const
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
    return 0.5;
}

} // namespace platform::native

#include "dbusworkspace.moc"
