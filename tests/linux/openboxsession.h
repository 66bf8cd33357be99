#pragma once

// Openbox with its default configuration on an X server of the test's own:
// a window manager that binds keys of its own (Super+D shows the desktop,
// Ctrl+Alt+Left and Right change the workspace) and runs no compositing
// manager, as many light desktops are. Keys are typed with xdotool, which
// sends them through the server's XTEST extension as a keyboard would.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include "xvfbserver.h"

// A CARDINAL property of the root window ("_NET_CURRENT_DESKTOP",
// "_NET_SHOWING_DESKTOP"); none while the window manager has not set it.
inline std::optional<quint32> rootCardinal(const QByteArray &display, const char *name)
{
    xcb_connection_t *c = xcb_connect(display.constData(), nullptr);
    std::optional<quint32> value;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(qstrlen(name)), name), nullptr), &std::free);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                xcb_get_property_reply(
                    c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_ANY, 0, 1), nullptr),
                &std::free);
            if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4)
                value = *static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
        }
    }
    xcb_disconnect(c);
    return value;
}

class OpenboxSession
{
public:
    ~OpenboxSession() { stopDisplayServer(m_openbox); }

    // Starts openbox on the display, in a home folder of its own (so that
    // only the default configuration counts), and answers once it manages
    // the screen; false with the reason otherwise.
    bool start(const QByteArray &display, QString *why)
    {
        for (const char *program : { "openbox", "xdotool" }) {
            if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty()) {
                *why = QLatin1String(program) + QLatin1String(" is not installed (scripts/install-deps installs it)");
                return false;
            }
        }
        m_display = display;
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        m_openbox.setProcessEnvironment(env);
        m_openbox.setStandardOutputFile(QProcess::nullDevice());
        m_openbox.setStandardErrorFile(QProcess::nullDevice());
        m_openbox.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
        // Managing, it has set the number of its workspaces on the root.
        const QDeadlineTimer deadline(15000);
        while (!rootCardinal(display, "_NET_NUMBER_OF_DESKTOPS") && !deadline.hasExpired()
            && m_openbox.state() != QProcess::NotRunning)
            m_openbox.waitForFinished(50);
        if (!rootCardinal(display, "_NET_NUMBER_OF_DESKTOPS")) {
            *why = QStringLiteral("openbox did not start");
            return false;
        }
        // It grabs its keys after it has begun to manage: a key typed before
        // goes by. Ready once its workspace keys turn the workspace there and
        // back (each tried again until the deadline).
        if (!turnWorkspace("ctrl+alt+Right", 1, deadline) || !turnWorkspace("ctrl+alt+Left", 0, deadline)) {
            *why = QStringLiteral("openbox does not act on its key bindings");
            return false;
        }
        return true;
    }

    // The environment of a program that runs on the session's display.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        return env;
    }

    // Types keys as xdotool names them ("super+d", "ctrl+alt+Right"): the
    // modifiers are pressed, the key pressed and released, the modifiers
    // released. True once xdotool has sent them.
    bool type(const QString &keys) const
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(environment());
        xdotool.start(QStringLiteral("xdotool"), { QStringLiteral("key"), keys });
        return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit
            && xdotool.exitCode() == 0;
    }

    const QByteArray &display() const { return m_display; }

private:
    bool turnWorkspace(const char *keys, quint32 workspace, const QDeadlineTimer &deadline) const
    {
        while (!deadline.hasExpired()) {
            if (!type(QLatin1String(keys)))
                return false;
            const QDeadlineTimer turned(std::min<qint64>(1000, deadline.remainingTime()));
            while (!turned.hasExpired()) {
                if (rootCardinal(m_display, "_NET_CURRENT_DESKTOP") == std::optional<quint32>(workspace))
                    return true;
                QTest::qWait(20);
            }
        }
        return false;
    }

    QByteArray m_display;
    QTemporaryDir m_home;
    QProcess m_openbox;
};
