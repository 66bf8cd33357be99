#pragma once

// The three desktops' compositors, started headless for the tests that need
// a Wayland session: sway (wlroots) as an unprivileged user, as it refuses
// root; mutter (GNOME) on the test's session bus, where it offers its
// DisplayConfig; kwin_wayland (KDE) with virtual outputs. Each gets a runtime
// folder of its own, and its Wayland socket is named there.

#include <pwd.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "xvfbserver.h"

class HeadlessCompositor
{
public:
    enum class Kind { Sway, Mutter, KWin };

    // Two outputs side by side; sway's second at scale 2, as measured.
    static constexpr QSize kFirstOutput { 1280, 800 };
    static constexpr QSize kSecondOutput { 1920, 1080 };

    ~HeadlessCompositor() { stop(); }

    // Starts it and points this process's Wayland clients at it; false with
    // the reason in *why when it is not installed or does not come up.
    // withX: also an X server (Xwayland) for X11 programs, whose display
    // name xDisplay() then gives.
    bool start(Kind kind, QString *why, bool withX = false)
    {
        m_withX = withX;
        m_kind = kind;
        if (!m_dir.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        QDir(m_dir.path()).mkpath(QStringLiteral("run"));
        runtimeDir = m_dir.filePath(QStringLiteral("run"));
        QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("compositor.log")));
        m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("compositor.log")), QIODevice::Append);
        switch (kind) {
        case Kind::Sway: return startSway(env, why);
        case Kind::Mutter: return startMutter(env, why);
        case Kind::KWin: return startKWin(env, why);
        }
        return false;
    }

    void stop()
    {
        stopDisplayServer(m_process);
        if (m_kind == Kind::Mutter) {
            // Its names on the bus go with it; the next compositor must not
            // find them.
            QTRY_VERIFY_WITH_TIMEOUT(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                         QStringLiteral("org.gnome.Mutter.DisplayConfig")),
                                     5000);
        }
    }

    QString log() const
    {
        QFile file(m_dir.filePath(QStringLiteral("compositor.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(2000)) : QString();
    }

    // sway's IPC socket, for swaymsg.
    QString swaySocket() const
    {
        const QStringList sockets
            = QDir(runtimeDir).entryList({ QStringLiteral("sway-ipc.*.sock") }, QDir::System);
        return sockets.isEmpty() ? QString() : QDir(runtimeDir).filePath(sockets.first());
    }

    // The X server's display name (":0"), empty with the reason in *why
    // when it did not come up by the deadline.
    QByteArray xDisplay(QString *why) const
    {
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            QFile file(xDisplayFile());
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray name = file.readAll().trimmed();
                if (name.startsWith(':'))
                    return name;
            }
            QTest::qWait(20);
        }
        *why = QStringLiteral("the compositor started no X server: %1").arg(log());
        return {};
    }

    QString runtimeDir;
    QString socket;

private:
    QString xDisplayFile() const { return QDir(runtimeDir).filePath(QStringLiteral("x-display")); }

    bool startSway(QProcessEnvironment env, QString *why)
    {
        const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
        if (sway.isEmpty()) {
            *why = QStringLiteral("sway is not installed");
            return false;
        }
        const QString config = m_dir.filePath(QStringLiteral("sway.config"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("output HEADLESS-1 mode %1x%2 position 0 0\n"
                                  "output HEADLESS-2 mode %3x%4 position %1 0 scale 2\n")
                       .arg(kFirstOutput.width()).arg(kFirstOutput.height())
                       .arg(kSecondOutput.width()).arg(kSecondOutput.height()).toUtf8());
        // sway tells its X server's name only to the programs it starts.
        file.write(m_withX ? QStringLiteral("xwayland enable\nexec echo $DISPLAY > %1\n").arg(xDisplayFile()).toUtf8()
                           : QByteArray("xwayland disable\n"));
        file.close();
        env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        env.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QStringLiteral("2"));
        env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        QString program = sway;
        QStringList arguments { QStringLiteral("-c"), config };
        if (geteuid() == 0) {
            const passwd *nobody = getpwnam("nobody");
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (!nobody || setpriv.isEmpty()) {
                *why = QStringLiteral("sway refuses root, and there is no user nobody to run it as");
                return false;
            }
            for (const QString &path : { m_dir.path(), runtimeDir, config })
                if (::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
                    return false;
            QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      | QFile::ExeOther | QFile::ReadOther);
            env.insert(QStringLiteral("HOME"), m_dir.path());
            arguments = QStringList { QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                                      QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                                      QStringLiteral("--clear-groups"), sway } + arguments;
            program = setpriv;
        }
        m_process.setProcessEnvironment(env);
        m_process.start(program, arguments);
        return waitForSocket(QStringLiteral("wayland-1"), why);
    }

    bool startMutter(QProcessEnvironment env, QString *why)
    {
        const QString mutter = QStandardPaths::findExecutable(QStringLiteral("mutter"));
        if (mutter.isEmpty()) {
            *why = QStringLiteral("mutter is not installed");
            return false;
        }
        m_process.setProcessEnvironment(env);
        m_process.start(mutter, { QStringLiteral("--headless"), QStringLiteral("--wayland"), QStringLiteral("--no-x11"),
                                  QStringLiteral("--virtual-monitor"), sizeText(kFirstOutput),
                                  QStringLiteral("--virtual-monitor"), sizeText(kSecondOutput),
                                  QStringLiteral("--wayland-display"), QStringLiteral("ovtest") });
        if (!waitForSocket(QStringLiteral("ovtest"), why))
            return false;
        const QDeadlineTimer deadline(20000);
        while (!QDBusConnection::sessionBus().interface()->isServiceRegistered(
                   QStringLiteral("org.gnome.Mutter.DisplayConfig"))) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
                *why = QStringLiteral("mutter did not offer its DisplayConfig: %1").arg(log());
                return false;
            }
            QTest::qWait(20);
        }
        return true;
    }

    bool startKWin(QProcessEnvironment env, QString *why)
    {
        const QString kwin = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
        if (kwin.isEmpty()) {
            *why = QStringLiteral("kwin_wayland is not installed");
            return false;
        }
        // Debian gives kwin_wayland a file capability, which a container may
        // refuse to exec; a copy has none. Its Qt platform plugin only loads
        // into a program of that file name.
        QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
        const QString copy = m_dir.filePath(QStringLiteral("bin/kwin_wayland"));
        if (!QFile::copy(kwin, copy)) {
            *why = QStringLiteral("cannot copy kwin_wayland");
            return false;
        }
        m_process.setProcessEnvironment(env);
        m_process.start(copy, { QStringLiteral("--virtual"), QStringLiteral("--no-lockscreen"),
                                QStringLiteral("--width"), QString::number(kFirstOutput.width()),
                                QStringLiteral("--height"), QString::number(kFirstOutput.height()),
                                QStringLiteral("--output-count"), QStringLiteral("2"),
                                QStringLiteral("--socket"), QStringLiteral("ovtest") });
        return waitForSocket(QStringLiteral("ovtest"), why);
    }

    static QString sizeText(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

    bool waitForSocket(const QString &name, QString *why)
    {
        const QString path = QDir(runtimeDir).filePath(name);
        const QDeadlineTimer deadline(20000);
        while (!QFile::exists(path)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
                *why = QStringLiteral("the compositor did not start: %1").arg(log());
                return false;
            }
            QTest::qWait(20);
        }
        socket = name;
        qputenv("XDG_RUNTIME_DIR", runtimeDir.toUtf8());
        qputenv("WAYLAND_DISPLAY", name.toUtf8());
        return true;
    }

    Kind m_kind = Kind::Sway;
    bool m_withX = false;
    QTemporaryDir m_dir;
    QProcess m_process;
};
