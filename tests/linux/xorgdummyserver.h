#pragma once

// A private X server with several RandR outputs, for the tests that need a
// desktop of more than one monitor: Xorg with its dummy video driver, whose
// outputs DUMMY0 .. DUMMY15 a client switches on and places as a display
// settings tool does (Xvfb has one output only). Like Xvfb it picks a free
// display number itself (-displayfd 1); it takes no input devices and no
// virtual terminal.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "xvfbserver.h"

class XorgDummyServer
{
public:
    ~XorgDummyServer() { stopDisplayServer(m_process); }

    // The display name (":93"), or empty with the reason in *why.
    QByteArray start(QString *why)
    {
        const QString program = QStringLiteral("/usr/lib/xorg/Xorg");
        if (!QFile::exists(program)
            || !QFile::exists(QStringLiteral("/usr/lib/xorg/modules/drivers/dummy_drv.so"))) {
            *why = QStringLiteral("Xorg's dummy video driver is not installed (xserver-xorg-video-dummy; "
                                  "scripts/install-deps installs it)");
            return {};
        }
        const QString config = m_dir.filePath(QStringLiteral("xorg.conf"));
        const QString configDir = m_dir.filePath(QStringLiteral("xorg.conf.d"));
        QFile file(config);
        if (!m_dir.isValid() || !QDir().mkpath(configDir) || !file.open(QIODevice::WriteOnly)) {
            *why = QStringLiteral("cannot write the X server's configuration");
            return {};
        }
        // 64 MiB of video memory holds a 4096 x 4096 screen of 32-bit pixels.
        file.write("Section \"ServerFlags\"\n"
                   "  Option \"AutoAddDevices\" \"false\"\n"
                   "  Option \"AutoEnableDevices\" \"false\"\n"
                   "  Option \"DontVTSwitch\" \"true\"\n"
                   "EndSection\n"
                   "Section \"Device\"\n"
                   "  Identifier \"card\"\n"
                   "  Driver \"dummy\"\n"
                   "  VideoRam 65536\n"
                   "EndSection\n"
                   "Section \"Monitor\"\n"
                   "  Identifier \"monitor\"\n"
                   "  HorizSync 5.0-1000.0\n"
                   "  VertRefresh 5.0-200.0\n"
                   "EndSection\n"
                   "Section \"Screen\"\n"
                   "  Identifier \"screen\"\n"
                   "  Device \"card\"\n"
                   "  Monitor \"monitor\"\n"
                   "  DefaultDepth 24\n"
                   "  SubSection \"Display\"\n"
                   "    Depth 24\n"
                   "    Virtual 4096 4096\n"
                   "  EndSubSection\n"
                   "EndSection\n");
        file.close();
        const QByteArray display = startDisplayServer(m_process, program,
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-config"), config,
                QStringLiteral("-configdir"), configDir, QStringLiteral("-logfile"),
                m_dir.filePath(QStringLiteral("xorg.log")), QStringLiteral("-nolisten"),
                QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-novtswitch"),
                QStringLiteral("-sharevts") });
        if (display.isEmpty()) {
            *why = QStringLiteral("Xorg with the dummy driver did not start (see its log, %1)")
                       .arg(m_dir.filePath(QStringLiteral("xorg.log")));
            m_dir.setAutoRemove(false);
        }
        return display;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};
