#include <memory>

#include <linux/input-event-codes.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "fixedoutputs.h"
#include "headlesscompositor.h"
#include "platform/eventposter.h"
#include "platform/linux/uinputeventposter.h"
#include "platform/linux/wayland/compositordisplays.h"
#include "platform/linux/wayland/kwininputdevice.h"
#include "privatebus.h"
#include "recordingsink.h"

namespace {

const QString kPen = QString::fromLatin1(platform::native::kPenDeviceName);

// One device as KWin 5.27 serves it: the properties this driver reads and
// writes, as introspected on a running kwin_wayland.
class FakeDevice : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWin.InputDevice")
    Q_PROPERTY(QString name MEMBER m_name)
    Q_PROPERTY(bool tabletTool MEMBER m_tabletTool)
    Q_PROPERTY(QString outputName MEMBER m_outputName)
public:
    FakeDevice(QString name, bool tabletTool)
        : m_name(std::move(name))
        , m_tabletTool(tabletTool)
    { }
    QString m_name;
    bool m_tabletTool = false;
    QString m_outputName;
};

class FakeManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWin.InputDeviceManager")
    Q_PROPERTY(QStringList devicesSysNames MEMBER m_sysNames)
public:
    QStringList m_sysNames;
Q_SIGNALS:
    void deviceAdded(const QString &sysName);
};

// KWin's input devices on a connection and a thread of their own, so that
// the code under test can wait for their answers.
class FakeKWin
{
public:
    FakeKWin()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fakekwin")))
    {
        // Registered first: the bus relays the signals through a child made here.
        m_bus.registerObject(QStringLiteral("/org/kde/KWin/InputDevice"), m_manager,
                             QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals);
        m_manager->moveToThread(&m_thread);
        m_thread.start();
        m_bus.registerService(QStringLiteral("org.kde.KWin"));
    }
    ~FakeKWin()
    {
        m_bus.unregisterService(QStringLiteral("org.kde.KWin"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fakekwin"));
        for (const auto &device : m_devices)
            device->deleteLater();
        m_manager->deleteLater();
        m_thread.quit();
        m_thread.wait();
    }

    // Lists the device (announced, as KWin does for one that appears).
    FakeDevice *add(const QString &sysName, const QString &name, bool tabletTool)
    {
        auto *device = new FakeDevice(name, tabletTool);
        m_bus.registerObject(QStringLiteral("/org/kde/KWin/InputDevice/") + sysName, device,
                             QDBusConnection::ExportAllProperties);
        device->moveToThread(&m_thread);
        m_devices.append(device);
        QMetaObject::invokeMethod(m_manager, [this, sysName] {
            m_manager->m_sysNames.append(sysName);
            Q_EMIT m_manager->deviceAdded(sysName);
        }, Qt::BlockingQueuedConnection);
        return device;
    }
    static QString outputOf(FakeDevice *device)
    {
        QString name;
        QMetaObject::invokeMethod(device, [&] { name = device->m_outputName; }, Qt::BlockingQueuedConnection);
        return name;
    }

private:
    QDBusConnection m_bus;
    QThread m_thread;
    FakeManager *m_manager = new FakeManager; // deleted on its thread
    QList<FakeDevice *> m_devices;
};

// The pen's last position on each axis, as posted.
QPoint lastPenPosition(const RecordingSink &sink)
{
    QPoint at(-1, -1);
    for (const platform::native::InputRecord &record : sink.written) {
        if (record.device != platform::native::VirtualDevice::Pen || record.type != EV_ABS)
            continue;
        if (record.code == ABS_X)
            at.setX(record.value);
        if (record.code == ABS_Y)
            at.setY(record.value);
    }
    return at;
}

qint32 axisMaximum(const platform::native::DeviceDescription &description, quint16 code)
{
    for (const platform::native::AbsAxis &axis : description.axes) {
        if (axis.code == code)
            return axis.maximum;
    }
    return 0;
}

platform::OVEvent penAt(QPointF point)
{
    platform::OVEvent e;
    e.kind = platform::OVEvent::Kind::Tablet;
    e.type = platform::eventtype::TabletProximity;
    e.x = point.x();
    e.y = point.y();
    e.setInteger(platform::eventfield::TabletProximityEventEnterProximity, 1);
    e.setInteger(platform::eventfield::TabletProximityEventPointerType, 1);
    return e;
}

} // namespace

class TestKWinInputDevice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void assignsTheTabletToolOfItsName();
    void assignsOnceKWinListsTheDevice();
    void penFollowsTheTargetDisplay_data();
    void penFollowsTheTargetDisplay();
    void headlessKWin();

private:
    PrivateBus m_bus;
};

void TestKWinInputDevice::initTestCase()
{
    // A bus of the test's own: its KWin, real or not, is seen by no other test.
    if (!PrivateBus::installed() || m_bus.start().isEmpty())
        QSKIP("no dbus-daemon for a private session bus");
}

void TestKWinInputDevice::assignsTheTabletToolOfItsName()
{
    FakeKWin kwin;
    FakeDevice *keyboard = kwin.add(QStringLiteral("event3"), kPen, false);
    FakeDevice *other = kwin.add(QStringLiteral("event4"), QStringLiteral("Another Tablet Pen"), true);
    FakeDevice *pen = kwin.add(QStringLiteral("event5"), kPen, true);

    platform::native::KWinInputDevice device(kPen);
    QCOMPARE(device.sysName(), QStringLiteral("event5"));
    QString why;
    QTest::ignoreMessage(QtInfoMsg, "Orvane Virtual Pen (event5) mapped onto output DP-2");
    QVERIFY2(device.assignOutput(QStringLiteral("DP-2"), &why), qPrintable(why));
    QCOMPARE(FakeKWin::outputOf(pen), QStringLiteral("DP-2"));
    QCOMPARE(device.outputName(), QStringLiteral("DP-2"));
    QCOMPARE(FakeKWin::outputOf(keyboard), QString());
    QCOMPARE(FakeKWin::outputOf(other), QString());
}

void TestKWinInputDevice::assignsOnceKWinListsTheDevice()
{
    FakeKWin kwin;
    platform::native::KWinInputDevice device(kPen);
    QString why;
    // A uinput device just made: KWin lists it a moment later.
    QVERIFY2(device.assignOutput(QStringLiteral("HDMI-A-1"), &why), qPrintable(why));
    QCOMPARE(device.sysName(), QString());
    QTest::ignoreMessage(QtInfoMsg, "Orvane Virtual Pen (event7) mapped onto output HDMI-A-1");
    FakeDevice *pen = kwin.add(QStringLiteral("event7"), kPen, true);
    QTRY_COMPARE_WITH_TIMEOUT(FakeKWin::outputOf(pen), QStringLiteral("HDMI-A-1"), 5000);
}

// Two displays side by side, the second at scale 2 (as KWin lays them out);
// the target is what the driver's mapping aims the pen at. On one display the
// pen's axes span that display and its device gets the display's output, so
// a point at the display's centre lands at the centre of the output KWin maps
// it onto; over both, the axes span the union and no output is assigned.
void TestKWinInputDevice::penFollowsTheTargetDisplay_data()
{
    QTest::addColumn<QRectF>("target");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QRectF>("axesSpan");
    const QRectF first(0, 0, 1280, 800);
    const QRectF second(1280, 0, 960, 540);
    QTest::newRow("second display") << second << QStringLiteral("Virtual-1") << second;
    QTest::newRow("main display") << first << QStringLiteral("Virtual-0") << first;
    QTest::newRow("portion of the second") << QRectF(1400, 100, 300, 200) << QStringLiteral("Virtual-1") << second;
    QTest::newRow("both displays") << first.united(second) << QString() << first.united(second);
}

void TestKWinInputDevice::penFollowsTheTargetDisplay()
{
    QFETCH(QRectF, target);
    QFETCH(QString, output);
    QFETCH(QRectF, axesSpan);
    FakeKWin kwin;
    FakeDevice *pen = kwin.add(QStringLiteral("event5"), kPen, true);
    platform::native::CompositorDisplays displays(
        std::make_unique<FixedOutputs>(QList { ::output(QStringLiteral("Virtual-0"), QRect(0, 0, 1280, 800), true),
                                               ::output(QStringLiteral("Virtual-1"), QRect(1280, 0, 960, 540)) }),
        QString());
    auto sink = std::make_unique<RecordingSink>();
    RecordingSink &recorded = *sink;
    platform::native::UinputEventPoster poster(std::move(sink));
    poster.followDisplays(displays);
    poster.mapPenOntoOutputs(std::make_unique<platform::native::KWinInputDevice>(kPen),
                             [&displays](quint32 id) { return displays.outputName(id); });

    if (output.isEmpty()) {
        QTest::ignoreMessage(QtInfoMsg, "KWin maps the pen onto one output: a mapping over several displays "
                                        "reaches only the output KWin chooses");
    } else {
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("Orvane Virtual Pen (event5) mapped onto output %1")
                                                       .arg(output)));
    }
    poster.setPenTarget(target);
    QCOMPARE(FakeKWin::outputOf(pen), output);
    // Told again, nothing is made or assigned again.
    const size_t made = recorded.created.size();
    poster.setPenTarget(target);
    QCOMPARE(recorded.created.size(), made);

    const platform::native::DeviceDescription &description = recorded.created.back().second;
    QCOMPARE(recorded.created.back().first, platform::native::VirtualDevice::Pen);
    const QPointF centre = target.center();
    poster.post(penAt(centre));
    const QPoint posted = lastPenPosition(recorded);
    // KWin: the axis's share of its range over the output (or, over both,
    // the span the axes were made for).
    const QPointF landed(axesSpan.x() + double(posted.x()) / axisMaximum(description, ABS_X) * axesSpan.width(),
                         axesSpan.y() + double(posted.y()) / axisMaximum(description, ABS_Y) * axesSpan.height());
    QVERIFY2((landed - centre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("landed at %1,%2").arg(landed.x()).arg(landed.y())));
}

// kwin_wayland --virtual: KWin is on the bus and names the session, but its
// virtual backend reads no input devices, so it serves none and a uinput pen
// cannot be seen by it; the assignment says so.
void TestKWinInputDevice::headlessKWin()
{
    HeadlessCompositor compositor;
    QString why;
    if (!compositor.start(HeadlessCompositor::Kind::KWin, &why))
        QSKIP(qPrintable(why));
    QTRY_VERIFY_WITH_TIMEOUT(platform::native::KWinInputDevice::runsSession(), 20000);
    platform::native::KWinInputDevice device(kPen);
    QVERIFY(!device.assignOutput(QStringLiteral("Virtual-1"), &why));
    QVERIFY2(why.startsWith(QStringLiteral("KWin serves no input devices")), qPrintable(why));
    if (!QFile::exists(QStringLiteral("/dev/uinput")))
        qInfo("no /dev/uinput here: a pen posted at an output's centre could not be read back from KWin");
}

QTEST_GUILESS_MAIN(TestKWinInputDevice)
#include "tst_kwininputdevice.moc"
