#pragma once

// The three desktops' compositors, started headless for the tests that need
// a Wayland session: sway (wlroots) with its headless backend, mutter (GNOME)
// with virtual monitors, kwin_wayland (KDE) with virtual outputs. Each gets a
// runtime folder of its own, where its Wayland socket is named.
//
// Two ways to use one:
// - the test's own process is the client (the default): the compositor runs
//   as this process's user on this process's session bus (mutter offers its
//   DisplayConfig there), and start() points this process's Wayland clients
//   at it;
// - the clients are other programs (Options::ownSession): the compositor gets
//   a session bus of its own, and as root it and every client run as nobody,
//   since Xwayland lets in only the user that runs it.
// sway refuses root: as root it always runs as nobody.

#include <pwd.h>
#include <unistd.h>

#include <functional>
#include <utility>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "settings/support_jsonprocess.h"
#include "xvfbserver.h"

class HeadlessCompositor
{
public:
    enum class Kind { Sway, Mutter, KWin };

    // Two outputs side by side; sway's second at scale 2, as measured.
    static constexpr QSize kFirstOutput { 1280, 800 };
    static constexpr QSize kSecondOutput { 1920, 1080 };

    struct Output
    {
        QSize mode;
        // Only sway is given a scale; KWin makes every virtual output of the
        // first one's mode.
        int swayScale = 1;
    };

    struct Options
    {
        QList<Output> outputs { { kFirstOutput }, { kSecondOutput, 2 } };
        // Also an X server (Xwayland) for X11 programs: display() names it.
        bool withX = false;
        // A bus of its own and clients started through startClient(); see
        // above.
        bool ownSession = false;
    };

    ~HeadlessCompositor() { stop(); }

    // Starts it and points this process's Wayland clients at it; false with
    // the reason in *why when it is not installed or does not come up.
    bool start(Kind kind, QString *why, bool withX = false)
    {
        Options options;
        options.withX = withX;
        return start(kind, options, why);
    }

    // The same with options; with ownSession this process's environment is
    // left as it is, and clients start through startClient().
    bool start(Kind kind, const Options &options, QString *why)
    {
        m_kind = kind;
        m_options = options;
        const QString reason = launch();
        if (!reason.isEmpty()) {
            *why = reason;
            return false;
        }
        if (!m_options.ownSession) {
            qputenv("XDG_RUNTIME_DIR", runtimeDir.toUtf8());
            qputenv("WAYLAND_DISPLAY", socket.toUtf8());
        }
        return true;
    }

    // The kind named as $OV_COMPOSITOR names it: sway, mutter or kwin.
    static Kind kindNamed(const QString &name)
    {
        return name == QLatin1String("mutter") ? Kind::Mutter
            : name == QLatin1String("kwin")    ? Kind::KWin
                                               : Kind::Sway;
    }

    void stop()
    {
        stopDisplayServer(m_process);
        stopDaemon(m_bus);
        if (m_kind == Kind::Mutter && m_started && !m_options.ownSession) {
            // Its names on this process's bus go with it; the next
            // compositor must not find them.
            QTRY_VERIFY_WITH_TIMEOUT(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                         QStringLiteral("org.gnome.Mutter.DisplayConfig")),
                                     5000);
        }
        m_started = false;
    }

    // What the compositor has written so far.
    QString log() const
    {
        QFile file(m_dir.filePath(QStringLiteral("compositor.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // sway's IPC socket, for swaymsg.
    QString swaySocket() const
    {
        const QStringList sockets
            = QDir(runtimeDir).entryList({ QStringLiteral("sway-ipc.*.sock") }, QDir::System);
        return sockets.isEmpty() ? QString() : QDir(runtimeDir).filePath(sockets.first());
    }

    // The X server's display name (":0"); empty when it was not asked for
    // or did not come up.
    QString display() const { return m_display; }

    // display(), empty with the reason in *why where there is none.
    QByteArray xDisplay(QString *why) const
    {
        if (m_display.isEmpty())
            *why = QStringLiteral("the compositor started no X server: %1").arg(logTail());
        return m_display.toUtf8();
    }

    // What a client of this desktop runs with: the compositor's socket, its
    // Xwayland, its bus; with asUser(), its user, whom alone Xwayland lets in.
    QProcessEnvironment clientEnv() const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        for (const char *name : { "ASAN_OPTIONS", "UBSAN_OPTIONS", "OV_BIN_DIR" }) {
            if (qEnvironmentVariableIsSet(name))
                env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
        }
        env.insert(QStringLiteral("HOME"), runtimeDir);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QDir(runtimeDir).filePath(socket));
        if (!m_display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), m_display);
        if (!m_xauthority.isEmpty())
            env.insert(QStringLiteral("XAUTHORITY"), m_xauthority);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   m_busAddress.isEmpty() ? qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") : m_busAddress);
        return env;
    }

    // program and arguments as the compositor's user runs them.
    std::pair<QString, QStringList> asUser(const QString &program, const QStringList &arguments) const
    {
        if (m_userPrefix.isEmpty())
            return { program, arguments };
        return { m_userPrefix.first(), m_userPrefix.mid(1) + QStringList { program } + arguments };
    }

    // The command that runs a program as nobody, the tests' unprivileged
    // user (setpriv and its arguments); empty where there is no such user.
    static QStringList nobodyCommand()
    {
        const passwd *nobody = getpwnam("nobody");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (!nobody || setpriv.isEmpty())
            return {};
        return { setpriv, QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                 QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups") };
    }

    void startClient(QProcess &client, const QString &program, const QStringList &arguments) const
    {
        client.setProcessEnvironment(clientEnv());
        const auto [command, all] = asUser(program, arguments);
        client.start(command, all);
    }

    // A file of the runtime folder's, the compositor's user's own.
    QString userPath(const QString &name) const { return QDir(runtimeDir).filePath(name); }

    QString runtimeDir;
    // The Wayland socket's name in runtimeDir.
    QString socket;

private:
    // Generous: the compositors start slowly under a loaded machine.
    static constexpr int kStartMs = 30000;

    // Empty when it runs; else why it cannot here.
    QString launch()
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString program = m_kind == Kind::Sway ? QStringLiteral("sway")
            : m_kind == Kind::Mutter                 ? QStringLiteral("mutter")
                                                     : QStringLiteral("kwin_wayland");
        QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return QStringLiteral("%1 is not installed").arg(program);
        QDir(m_dir.path()).mkpath(QStringLiteral("run"));
        runtimeDir = m_dir.filePath(QStringLiteral("run"));
        QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (::geteuid() == 0 && (m_kind == Kind::Sway || m_options.ownSession)) {
            const QString why = handToNobody();
            if (!why.isEmpty())
                return why;
        }
        if (m_kind == Kind::KWin) {
            // Debian gives kwin_wayland a file capability, which a container
            // may refuse to exec (EPERM); a copy has none. Its Qt platform
            // plugin only loads into a program of that file name.
            QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
            const QString copy = m_dir.filePath(QStringLiteral("bin/kwin_wayland"));
            if (!QFile::copy(path, copy))
                return QStringLiteral("cannot copy kwin_wayland");
            path = copy;
        }

        QProcessEnvironment env;
        if (m_options.ownSession) {
            env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
            env.insert(QStringLiteral("HOME"), runtimeDir);
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
            m_bus.setProcessEnvironment(env);
            const auto [bus, busArguments] = asUser(QStringLiteral("dbus-daemon"),
                { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
            m_busAddress = startDaemon(m_bus, bus, busArguments);
            if (m_busAddress.isEmpty())
                return QStringLiteral("dbus-daemon did not start");
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        } else {
            env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
            if (!m_userPrefix.isEmpty())
                env.insert(QStringLiteral("HOME"), runtimeDir);
        }

        QStringList arguments;
        switch (m_kind) {
        case Kind::Sway: {
            const QString why = writeSwayConfig();
            if (!why.isEmpty())
                return why;
            env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
            env.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QString::number(m_options.outputs.size()));
            env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
            env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
            // Its debug lines name each layer surface made.
            arguments = { QStringLiteral("-d"), QStringLiteral("-c"), m_dir.filePath(QStringLiteral("sway.config")) };
            break;
        }
        case Kind::Mutter:
            arguments = { QStringLiteral("--headless"), QStringLiteral("--wayland"), QStringLiteral("--wayland-display"),
                          QStringLiteral("ovtest") };
            if (!m_options.withX)
                arguments << QStringLiteral("--no-x11");
            for (const Output &output : std::as_const(m_options.outputs))
                arguments << QStringLiteral("--virtual-monitor") << sizeText(output.mode);
            break;
        case Kind::KWin: {
            const QSize mode = m_options.outputs.value(0).mode;
            arguments = { QStringLiteral("--virtual"), QStringLiteral("--no-lockscreen"),
                          QStringLiteral("--width"), QString::number(mode.width()),
                          QStringLiteral("--height"), QString::number(mode.height()),
                          QStringLiteral("--output-count"), QString::number(m_options.outputs.size()),
                          QStringLiteral("--socket"), QStringLiteral("ovtest") };
            if (m_options.withX) {
                const QString why = writeReadyScript();
                if (!why.isEmpty())
                    return why;
                // KWin runs the program it is given once its X server is up.
                arguments << QStringLiteral("--xwayland") << readyScript();
            }
            break;
        }
        }
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("compositor.log")));
        m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("compositor.log")), QIODevice::Append);
        const auto [command, all] = asUser(path, arguments);
        m_process.start(command, all);
        m_started = true;

        if (!waitUntil([this] { return !waylandSocket().isEmpty(); })) {
            return failure(QStringLiteral("%1 opened no Wayland socket").arg(program));
        }
        socket = waylandSocket();
        if (m_kind == Kind::Mutter && !m_options.ownSession) {
            if (!waitUntil([] {
                    return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                        QStringLiteral("org.gnome.Mutter.DisplayConfig"));
                })) {
                return failure(QStringLiteral("mutter offered no DisplayConfig"));
            }
        }
        if (m_options.withX && !waitForXDisplay())
            return failure(QStringLiteral("%1 started no X server").arg(program));
        return {};
    }

    // Makes nobody the compositor's user: the runtime folder becomes its own,
    // the files given to it readable.
    QString handToNobody()
    {
        m_userPrefix = nobodyCommand();
        if (m_userPrefix.isEmpty())
            return QStringLiteral("the compositor must not run as root, and there is no user nobody to run it as");
        const passwd *nobody = getpwnam("nobody");
        if (::chown(QFile::encodeName(runtimeDir).constData(), nobody->pw_uid, nobody->pw_gid) != 0
            || !QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                         | QFile::ReadOther | QFile::ExeOther))
            return QStringLiteral("cannot hand the runtime folder to nobody");
        return {};
    }

    QString writeSwayConfig()
    {
        QFile file(m_dir.filePath(QStringLiteral("sway.config")));
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write sway's configuration");
        int x = 0;
        for (qsizetype i = 0; i < m_options.outputs.size(); ++i) {
            const Output &output = m_options.outputs.at(i);
            file.write(QStringLiteral("output HEADLESS-%1 mode %2 position %3 0 scale %4\n")
                           .arg(i + 1)
                           .arg(sizeText(output.mode))
                           .arg(x)
                           .arg(output.swayScale)
                           .toUtf8());
            x += output.mode.width() / output.swayScale;
        }
        if (m_options.withX) {
            const QString why = writeReadyScript();
            if (!why.isEmpty())
                return why;
            // sway tells its X server's name only to the programs it starts.
            file.write(QStringLiteral("xwayland enable\nexec %1\n").arg(readyScript()).toUtf8());
        } else {
            file.write("xwayland disable\n");
        }
        return {};
    }

    QString readyScript() const { return m_dir.filePath(QStringLiteral("ready.sh")); }
    QString readyFile() const { return userPath(QStringLiteral("ready")); }

    // A program that the compositor starts once its X server is up, which
    // writes the server's display name and cookie to readyFile().
    QString writeReadyScript()
    {
        QFile script(readyScript());
        if (!script.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the start script");
        script.write(QStringLiteral("#!/bin/sh\necho \"$DISPLAY $XAUTHORITY\" > %1\n").arg(readyFile()).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        return {};
    }

    bool waitForXDisplay()
    {
        if (m_kind == Kind::Mutter) {
            // Mutter runs no program of ours: its Xwayland, a child of its
            // own, names the display on its command line.
            if (!waitUntil([this] { return !(m_display = childXwaylandDisplay(m_process.processId())).isEmpty(); }))
                return false;
            // Its Xwayland lets in whoever holds the cookie it writes here.
            const QStringList cookies = QDir(runtimeDir).entryList({ QStringLiteral(".mutter-Xwaylandauth.*") },
                                                                   QDir::Files | QDir::Hidden);
            if (!cookies.isEmpty())
                m_xauthority = userPath(cookies.first());
            return true;
        }
        QStringList parts;
        if (!waitUntil([this, &parts] {
                QFile file(readyFile());
                if (!file.open(QIODevice::ReadOnly))
                    return false;
                parts = QString::fromUtf8(file.readAll()).trimmed().split(u' ');
                return parts.value(0).startsWith(u':');
            }))
            return false;
        m_display = parts.value(0);
        m_xauthority = parts.value(1);
        return true;
    }

    // The display of the Xwayland that process `parent` started: its first
    // argument (":1"); empty while there is none.
    static QString childXwaylandDisplay(qint64 parent)
    {
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile status(QStringLiteral("/proc/%1/status").arg(pid));
            if (!status.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = status.readAll();
            if (!text.startsWith("Name:\tXwayland\n") || !text.contains("\nPPid:\t" + QByteArray::number(parent) + '\n'))
                continue;
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmdline.open(QIODevice::ReadOnly))
                return QString::fromLocal8Bit(cmdline.readAll().split('\0').value(1));
        }
        return {};
    }

    // The Wayland socket in the runtime folder; empty while there is none.
    QString waylandSocket() const
    {
        if (m_kind != Kind::Sway)
            return QFile::exists(userPath(QStringLiteral("ovtest"))) ? QStringLiteral("ovtest") : QString();
        // sway takes the first free name from wayland-1 on.
        const QStringList sockets = QDir(runtimeDir).entryList({ QStringLiteral("wayland-*") }, QDir::System);
        for (const QString &name : sockets) {
            if (!name.endsWith(QLatin1String(".lock")))
                return name;
        }
        return {};
    }

    // Steps until ready() holds; false at the deadline or when the
    // compositor ended.
    bool waitUntil(const std::function<bool()> &ready)
    {
        const QDeadlineTimer deadline(kStartMs);
        while (!ready()) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    QString logTail() const { return log().right(2000); }

    // Why a wait for the compositor failed: what it did not do, whether it
    // ended or ran out of time, and the end of its log.
    QString failure(const QString &what) const
    {
        const QString how = m_process.state() == QProcess::NotRunning ? QStringLiteral("it ended")
                                                                      : QStringLiteral("within %1 ms").arg(kStartMs);
        return QStringLiteral("%1 (%2): %3").arg(what, how, logTail());
    }

    static QString sizeText(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

    Kind m_kind = Kind::Sway;
    Options m_options;
    bool m_started = false;
    QTemporaryDir m_dir;
    QString m_display;
    QString m_xauthority;
    QString m_busAddress;
    // The command that runs a program as the compositor's user; empty where
    // that is this process's user.
    QStringList m_userPrefix;
    QProcess m_bus;
    QProcess m_process;
};
