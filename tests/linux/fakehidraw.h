#pragma once

#include <QDir>
#include <QTemporaryDir>

#include "fakehidcalls.h"
#include "hidfixture.h"
#include "platform/linux/hidrawsystem.h"

// The hidraw platform over a fake sysfs tree and a fake /dev in a folder of
// the test's, with the fake system calls and without udev.
struct FakeHidraw
{
    FakeHidraw() { QDir().mkpath(dir.filePath(QStringLiteral("dev"))); }
    QString dev(const QString &name) const { return dir.path() + QStringLiteral("/dev/") + name; }

    QTemporaryDir dir;
    FakeSysfs sysfs { dir.path() };
    FakeCalls calls;
    platform::native::HidrawSystem system { platform::native::HidrawEnvironment {
        dir.path(), dir.filePath(QStringLiteral("dev")), &calls, false } };
};
