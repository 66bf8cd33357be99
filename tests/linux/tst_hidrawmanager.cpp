/*
 * Runs HidrawManager against FakeHidraw, whose fake sysfs lists nodes and whose fake calls record
 * opens, grabs and writes and queue reports, so every case but the last needs no hardware.
 * manager() sets the matched ids, opens with the given options and collects announced and removed
 * devices in m_matched and m_removed. Hot-plug is driven by calling nodeAdded, nodeRemoved and
 * inputNodeAdded directly. Reports reach callbacks through the main loop or at once through
 * readAvailable. The alert cases install a ModalRuns on the system: while it holds, reports,
 * removals and delivered work wait within per-device and total bounds, then run in the order they
 * came.
 */
#include <cerrno>
#include <csignal>
#include <map>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

#include "fakehidraw.h"
#include "platform/linux/hidrawdevice.h"
#include "platform/linux/hidrawmanager.h"
#include "platform/linux/hidrawsystem.h"
#include "platform/linux/hidsyscalls.h"
#include "platform/linux/messageboxalerts.h"
#include "platform/linux/qtrunloop.h"
#include "platform/linux/signalwatcher.h"
#include "platform/modalruns.h"

using namespace platform;
using platform::native::HidrawDevice;
using platform::native::HidrawEnvironment;
using platform::native::HidrawManager;
using platform::native::HidrawSystem;
using platform::native::HidSysCalls;
using platform::native::QtAlerts;
using platform::native::QtRunLoop;
using platform::native::SignalWatcher;

namespace {

// The vendor id and the two product ids that manager() matches; any other ids in the fake sysfs
// stay unmatched.
constexpr int kVendor = 0x3A8F;
constexpr int kTevraM = 0x1104;
constexpr int kSorvi22 = 0x1113;

// Copies the bytes, so the result outlives the report's span.
QByteArray bytesOf(std::span<const std::uint8_t> bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// A view, not a copy: it is valid only while the array lives unchanged.
std::span<const std::uint8_t> spanOf(const QByteArray &bytes)
{
    return std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()), size_t(bytes.size()));
}

} // namespace

// Holds the fake system and what the callbacks reported; init and cleanup give each test function,
// and each data row, its own.
class TestHidrawManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openResults_data();
    void openResults();
    void matchedInterfacesAnswerTheirProperties_data();
    void matchedInterfacesAnswerTheirProperties();
    void inputReportsAreCutAndDelivered();
    void deliveryFollowsScheduling();
    void outputReportsCarryTheReportIdByte_data();
    void outputReportsCarryTheReportIdByte();
    void deviceGoneMidReadIsRemovedCleanly();
    void callbackThatClosesItsDeviceStopsTheReads();
    void hotPlug();
    void heldBackDuringAnAlert();
    void heldBackReportsAreTheNewest();
    void twoPensHeldWithinTheBound();
    void removedDeviceTakesItsHeldReports();
    void eventNodesAddedLaterAreSeized();
    void realHidrawNodes();

private:
    QString dev(const QString &name) const { return m_fake->dev(name); }
    std::unique_ptr<HidrawManager> manager(quint32 options, quint32 *result);
    // A seizing manager with a Tevra M plugged in; *device is its interface,
    // nullptr when it was not matched.
    std::unique_ptr<HidrawManager> managerWithTablet(HidrawDevice **device);

    std::unique_ptr<FakeHidraw> m_fake;
    // These point into m_fake and are valid until cleanup resets it.
    FakeSysfs *m_sysfs = nullptr;
    FakeCalls *m_calls = nullptr;
    HidrawSystem *m_system = nullptr;
    // Filled by the matching and removal callbacks that manager() registers, in the order of the
    // announcements.
    QList<HidDevice *> m_matched;
    QList<HidDevice *> m_removed;
    // Whether this run has built a manager yet. The 'no device nodes' line is expected only at the
    // first open, because an expected message that never comes fails the test.
    bool m_opened = false;
};

void TestHidrawManager::init()
{
    m_fake = std::make_unique<FakeHidraw>();
    QVERIFY(m_fake->dir.isValid());
    m_sysfs = &m_fake->sysfs;
    m_calls = &m_fake->calls;
    m_system = &m_fake->system;
    m_matched.clear();
    m_removed.clear();
    m_opened = false;
}

void TestHidrawManager::cleanup()
{
    m_fake.reset();
}

// Order matters here. The ids are set before open, which lists and opens the nodes. The callbacks
// are registered after it. Once scheduleWithRunLoop returns, m_matched already holds the devices
// open found, as openResults checks at once.
std::unique_ptr<HidrawManager> TestHidrawManager::manager(quint32 options, quint32 *result)
{
    auto made = std::make_unique<HidrawManager>(*m_system);
    made->setDeviceMatchingMultiple({ { kVendor, kTevraM }, { kVendor, kSorvi22 } });
    // The fake /dev holds no nodes: the first open says so in one line.
    if (!m_opened)
        QTest::ignoreMessage(
            QtInfoMsg, QRegularExpression("^hidraw unavailable: no .*/hidraw\\* device nodes"));
    m_opened = true;
    *result = made->open(options);
    made->registerDeviceMatchingCallback([this](HidDevice *device) { m_matched.append(device); });
    made->registerDeviceRemovalCallback([this](HidDevice *device) {
        m_removed.append(device);
        device->close(); // as the device manager does
    });
    made->scheduleWithRunLoop();
    return made;
}

// Each row lists three nodes, two of them with matched ids, so matched counts out of 2. One node
// is given an errno for its open or its grab. The rows show which failures end the whole open
// (EACCES, EPERM, or EBUSY when seizing) and which skip a single node (EIO, ENODEV) or a single
// event node (ENOENT).
void TestHidrawManager::openResults_data()
{
    QTest::addColumn<quint32>("options");
    QTest::addColumn<QString>("failingNode");
    QTest::addColumn<int>("openError");
    QTest::addColumn<int>("grabError");
    QTest::addColumn<quint32>("result");
    QTest::addColumn<int>("matched");

    QTest::newRow("all open, seized") << kHidOptionsSeize << "" << 0 << 0 << hidresult::Success << 2;
    // Without the udev rule the nodes belong to root.
    QTest::newRow("hidraw EACCES") << kHidOptionsSeize << "hidraw1" << EACCES << 0 << hidresult::NotPermitted
                                   << 0;
    QTest::newRow("hidraw EPERM") << kHidOptionsNone << "hidraw1" << EPERM << 0 << hidresult::NotPermitted
                                  << 0;
    QTest::newRow("event node not ours")
        << kHidOptionsSeize << "input/event4" << EACCES << 0 << hidresult::NotPermitted << 0;
    // Another program grabbed the kernel's event node: another driver.
    QTest::newRow("event node grabbed elsewhere")
        << kHidOptionsSeize << "input/event4" << 0 << EBUSY << hidresult::ExclusiveAccess << 0;
    QTest::newRow("event node gone between listing and open")
        << kHidOptionsSeize << "input/event4" << ENOENT << 0 << hidresult::Success << 2;
    QTest::newRow("unseized manager leaves event nodes alone")
        << kHidOptionsNone << "input/event4" << 0 << EBUSY << hidresult::Success << 2;
    // One node that fails otherwise is skipped; the manager works on.
    QTest::newRow("hidraw EIO skips that node")
        << kHidOptionsSeize << "hidraw1" << EIO << 0 << hidresult::Success << 1;
    QTest::newRow("hidraw gone between listing and open")
        << kHidOptionsSeize << "hidraw1" << ENODEV << 0 << hidresult::Success << 1;
}

void TestHidrawManager::openResults()
{
    QFETCH(quint32, options);
    QFETCH(QString, failingNode);
    QFETCH(int, openError);
    QFETCH(int, grabError);
    QFETCH(quint32, result);
    QFETCH(int, matched);

    const QByteArray descriptor = hidFixture("vendor-tablet.hex");
    m_sysfs->add({ "hidraw0", 3, kVendor, kTevraM, "Tevra M", "", descriptor, { "event3" } });
    m_sysfs->add({ "hidraw1", 3, kVendor, kSorvi22, "Sorvi 22", "", descriptor, { "event4" } });
    m_sysfs->add({ "hidraw2", 3, 0x046D, 0xC077, "Mouse", "", descriptor, { "event5" } });
    if (openError)
        m_calls->openErrors[dev(failingNode)] = openError;
    if (grabError)
        m_calls->grabErrors[dev(failingNode)] = grabError;
    // A failed open logs 'cannot open', with ' to seize it' for an event node. A grab failure is
    // logged only when seizing.
    if (openError)
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("^cannot open .*/" + failingNode + "( to seize it)?: "));
    else if (grabError && options == kHidOptionsSeize)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot seize .*/" + failingNode + ": "));

    quint32 answered = 0;
    auto made = manager(options, &answered);
    QCOMPARE(answered, result);
    QCOMPARE(m_matched.size(), matched);
    if (result != hidresult::Success) {
        // A failed open keeps nothing open and nothing grabbed.
        QVERIFY(m_calls->openPaths().isEmpty());
        return;
    }
    // The expected set is built from the matched devices: each one's hidraw node, plus its event
    // nodes when seizing. The failing node is then removed, since with ENOENT it never opened, and
    // the list is sorted for the comparison with openPaths.
    QStringList expectedOpen;
    for (HidDevice *device : std::as_const(m_matched)) {
        const auto *hidraw = static_cast<HidrawDevice *>(device);
        expectedOpen.append(hidraw->node().devNode);
        if (options == kHidOptionsSeize)
            expectedOpen += hidraw->node().eventNodes;
    }
    expectedOpen.removeAll(dev(failingNode));
    expectedOpen.sort();
    QCOMPARE(m_calls->openPaths(), expectedOpen);
    // Only the paths under /input/ are grabbed, and nothing at all without kHidOptionsSeize.
    if (options == kHidOptionsSeize)
        QCOMPARE(m_calls->grabbed, expectedOpen.filter("/input/"));
    else
        QVERIFY(m_calls->grabbed.isEmpty());

    // close releases every node that was opened, grabbed or not.
    made->close(kHidOptionsNone);
    QVERIFY(m_calls->openPaths().isEmpty());
}

void TestHidrawManager::matchedInterfacesAnswerTheirProperties_data()
{
    QTest::addColumn<bool>("descriptorInSysfs");
    QTest::newRow("descriptor from sysfs") << true;
    QTest::newRow("descriptor from the node") << false;
}

// The primary usage and the usage pairs come from the fixture's report descriptor, whether it is
// read from sysfs or asked of the open node, and must match either way.
void TestHidrawManager::matchedInterfacesAnswerTheirProperties()
{
    QFETCH(bool, descriptorInSysfs);

    const QByteArray descriptor = hidFixture("vendor-command.hex");
    m_calls->nodeDescriptor = descriptor;
    m_sysfs->add({ "hidraw0", 3, kVendor, kTevraM, "Tevra M", "Orvane Tevra M",
        descriptorInSysfs ? descriptor : QByteArray(), {} });

    quint32 result = 0;
    auto made = manager(kHidOptionsSeize, &result);
    QCOMPARE(result, hidresult::Success);
    QCOMPARE(m_matched.size(), 1);
    const HidDevice *device = m_matched.first();
    QCOMPARE(device->property(kHidVendorID), QVariant(kVendor));
    QCOMPARE(device->property(kHidProductID), QVariant(kTevraM));
    QCOMPARE(device->property(kHidProduct), QVariant(QStringLiteral("Tevra M")));
    QCOMPARE(device->property(kHidPrimaryUsagePage), QVariant(0xFF0B));
    QCOMPARE(device->property(kHidPrimaryUsage), QVariant(1));
    const QVariantList pairs { QVariantMap { { kHidDeviceUsagePage, 0xFF0B }, { kHidDeviceUsage, 1 } },
        QVariantMap { { kHidDeviceUsagePage, 0xFF0C }, { kHidDeviceUsage, 1 } } };
    QCOMPARE(device->property(kHidDeviceUsagePairs), QVariant(pairs));
    // A key the interface does not answer gives an invalid QVariant.
    QVERIFY(!device->property("SerialNumber").isValid());
}

void TestHidrawManager::inputReportsAreCutAndDelivered()
{
    m_sysfs->add({ "hidraw0", 3, kVendor, kTevraM, "Tevra M", "", hidFixture("vendor-tablet.hex"), {} });
    quint32 result = 0;
    auto made = manager(kHidOptionsSeize, &result);
    QCOMPARE(m_matched.size(), 1);

    QList<QByteArray> reports;
    QList<quint32> ids;
    // The system's observer hears of each report once its callback is done.
    QList<HidDevice *> heard;
    // Set before the report callback. The two checks prove that for each report the callback runs
    // first and the observer right after it, once per report.
    m_system->setReportObserver([&](const HidDevice *sender) {
        QCOMPARE(ids.size(), heard.size() + 1);
        heard.append(const_cast<HidDevice *>(sender));
    });
    m_matched.first()->registerInputReportCallback(
        [&](const InputReport &report) {
            QCOMPARE(report.sender, m_matched.first());
            QCOMPARE(heard.size(), ids.size());
            reports.append(bytesOf(report.bytes));
            ids.append(report.reportId);
        },
        8);
    const QByteArray pen = QByteArray::fromHex("02A10010203040506070809A");
    const QByteArray key = QByteArray::fromHex("02E0");
    m_calls->sendReport(dev("hidraw0"), pen);
    m_calls->sendReport(dev("hidraw0"), key);
    // Through the main loop, as the notifier wakes the device.
    QTRY_COMPARE(reports.size(), 2);
    QCOMPARE(reports, (QList<QByteArray> { pen.left(8), key }));
    // The report id is each report's first byte, 0x02.
    QCOMPARE(ids, (QList<quint32> { 2, 2 }));
    QCOMPARE(heard, (QList<HidDevice *> { m_matched.first(), m_matched.first() }));
}

void TestHidrawManager::deliveryFollowsScheduling()
{
    m_sysfs->add({ "hidraw0", 3, kVendor, kTevraM, "Tevra M", "", hidFixture("vendor-tablet.hex"), {} });
    quint32 result = 0;
    auto made = manager(kHidOptionsSeize, &result);
    int delivered = 0;
    m_matched.first()->registerInputReportCallback([&](const InputReport &) { ++delivered; }, 64);

    // Once unscheduled, the notifier no longer wakes the device: the report stays in the fake node
    // and processEvents delivers nothing.
    made->unscheduleFromRunLoop();
    m_calls->sendReport(dev("hidraw0"), QByteArray::fromHex("02A1"));
    QCoreApplication::processEvents();
    QCOMPARE(delivered, 0);
    // The report waited in the node and comes once scheduled again.
    made->scheduleWithRunLoop();
    QTRY_COMPARE(delivered, 1);
    QCOMPARE(m_matched.size(), 1); // scheduling again announces nothing twice
}

// written is what the fake node received. On a numbered descriptor the id is prepended only when
// it is given apart and not already leading. A feature report goes out as a feature with its bytes
// unchanged.
void TestHidrawManager::outputReportsCarryTheReportIdByte_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("reportId");
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<bool>("feature");

    const QByteArray start = QByteArray::fromHex("02B00400000000");
    QTest::newRow("numbered: the report leads with its id")
        << "vendor-tablet.hex" << int(ReportType::Output) << 0u << start << start << false;
    QTest::newRow("numbered: id named apart")
        << "vendor-tablet.hex" << int(ReportType::Output) << 2u << QByteArray::fromHex("B004")
        << QByteArray::fromHex("02B004") << false;
    QTest::newRow("numbered: id named and leading")
        << "vendor-tablet.hex" << int(ReportType::Output) << 2u << QByteArray::fromHex("02B004")
        << QByteArray::fromHex("02B004") << false;
    // hidraw wants a 0 first for a device without report ids; the kernel
    // strips it, so the device gets exactly the report.
    QTest::newRow("unnumbered: a 0 goes first")
        << "boot-mouse.hex" << int(ReportType::Output) << 0u << QByteArray::fromHex("0102")
        << QByteArray::fromHex("000102") << false;
    QTest::newRow("feature report") << "vendor-command.hex" << int(ReportType::Feature) << 0u
                                    << QByteArray::fromHex("FD0102") << QByteArray::fromHex("FD0102") << true;
}

void TestHidrawManager::outputReportsCarryTheReportIdByte()
{
    QFETCH(QString, fixture);
    QFETCH(int, type);
    QFETCH(quint32, reportId);
    QFETCH(QByteArray, report);
    QFETCH(QByteArray, written);
    QFETCH(bool, feature);

    m_sysfs->add({ "hidraw0", 3, kVendor, kTevraM, "Tevra M", "", hidFixture(fixture), {} });
    quint32 result = 0;
    auto made = manager(kHidOptionsNone, &result);
    HidDevice *device = m_matched.first();
    // The manager is opened unseized, which is enough to write; exactly one write must reach
    // hidraw0.
    QCOMPARE(device->setReport(ReportType(type), reportId, spanOf(report)), hidresult::Success);
    QCOMPARE(m_calls->sent.size(), size_t(1));
    QCOMPARE(m_calls->sent.front().path, dev("hidraw0"));
    QCOMPARE(m_calls->sent.front().feature, feature);
    QCOMPARE(m_calls->sent.front().bytes, written);
}

void TestHidrawManager::deviceGoneMidReadIsRemovedCleanly()
{
    m_sysfs->add(
        { "hidraw0", 3, kVendor, kTevraM, "Tevra M", "", hidFixture("vendor-tablet.hex"), { "event3" } });
    quint32 result = 0;
    auto made = manager(kHidOptionsSeize, &result);
    HidDevice *device = m_matched.first();
    int delivered = 0;
    device->registerInputReportCallback([&](const InputReport &) { ++delivered; }, 64);

    // Unplugged: the node answers ENODEV before udev reports the removal.
    m_calls->readError = ENODEV;
    // A read failing with ENODEV logs this one info line and delivers nothing; a write failing
    // with ENODEV answers NoDevice.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("/hidraw0 stopped answering: "));
    m_calls->sendReport(dev("hidraw0"), QByteArray::fromHex("02A1"));
    static_cast<HidrawDevice *>(device)->readAvailable();
    QCOMPARE(delivered, 0);
    const QByteArray report = QByteArray::fromHex("02B004");
    m_calls->writeError = ENODEV;
    QCOMPARE(device->setReport(ReportType::Output, 0, spanOf(report)), hidresult::NoDevice);

    const QString sysPath = static_cast<HidrawDevice *>(device)->node().sysPath;
    // Removal by sysfs path calls the removal callback, and its close releases the node and its
    // grab.
    made->nodeRemoved(sysPath);
    QCOMPARE(m_removed, (QList<HidDevice *> { device }));
    QCOMPARE(made->deviceCount(), 0);
    // Its node and the grab are released.
    QVERIFY(m_calls->openPaths().isEmpty());
    // A second removal of the same node (udev repeats) changes nothing.
    made->nodeRemoved(sysPath);
    QCOMPARE(m_removed.size(), 1);
}

void TestHidrawManager::callbackThatClosesItsDeviceStopsTheReads()
{
    m_sysfs->add({ "hidraw0", 3, kVendor, kTevraM, "Tevra M", "", hidFixture("vendor-tablet.hex"), {} });
    quint32 result = 0;
    auto made = manager(kHidOptionsSeize, &result);
    HidDevice *device = m_matched.first();
    int delivered = 0;
    device->registerInputReportCallback(
        [&](const InputReport &) {
            ++delivered;
            // The callback unregisters itself and closes the device while reports are still
            // queued. Of the three queued, only the first is delivered, and the closed device
            // refuses the write with NoDevice.
            device->registerInputReportCallback({}, 0);
            device->close();
        },
        64);
    for (int i = 0; i < 3; ++i)
        m_calls->sendReport(dev("hidraw0"), QByteArray::fromHex("02A1"));
    static_cast<HidrawDevice *>(device)->readAvailable();
    QCOMPARE(delivered, 1);
    const QByteArray report = QByteArray::fromHex("02B004");
    QCOMPARE(device->setReport(ReportType::Output, 0, spanOf(report)), hidresult::NoDevice);
}

void TestHidrawManager::hotPlug()
{
    quint32 result = 0;
    // Opening with no nodes at all still answers Success, with nothing matched.
    auto made = manager(kHidOptionsSeize, &result);
    QCOMPARE(result, hidresult::Success);
    QVERIFY(m_matched.isEmpty());

    const QByteArray descriptor = hidFixture("vendor-tablet.hex");
    const QString other = m_sysfs->add({ "hidraw0", 3, 0x046D, 0xC077, "Mouse", "", descriptor, {} });
    // A node with another vendor's ids, given by its sysfs path alone, is ignored.
    made->nodeAdded(other);
    QVERIFY(m_matched.isEmpty());

    const QString tablet
        = m_sysfs->add({ "hidraw1", 3, kVendor, kTevraM, "Tevra M", "", descriptor, { "event6" } });
    // Given its /dev node as well, the tablet is matched, opened and its event6 grabbed at once.
    made->nodeAdded(tablet, dev("hidraw1"));
    QCOMPARE(m_matched.size(), 1);
    QCOMPARE(m_calls->grabbed, QStringList { dev("input/event6") });
    // A tablet plugged in later is read like one found at start.
    QList<QByteArray> reports;
    m_matched.first()->registerInputReportCallback(
        [&](const InputReport &report) { reports.append(bytesOf(report.bytes)); }, 64);
    const QByteArray pen = QByteArray::fromHex("02A10010203040506070");
    m_calls->sendReport(dev("hidraw1"), pen);
    QTRY_COMPARE(reports, QList<QByteArray> { pen });
    // udev may report a node that the listing already found.
    made->nodeAdded(tablet, dev("hidraw1"));
    QCOMPARE(m_matched.size(), 1);

    // A node that cannot be opened is skipped with its line.
    const QString denied = m_sysfs->add({ "hidraw2", 3, kVendor, kSorvi22, "Sorvi 22", "", descriptor, {} });
    m_calls->openErrors[dev("hidraw2")] = EACCES;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot open .*/hidraw2: "));
    made->nodeAdded(denied, dev("hidraw2"));
    QCOMPARE(m_matched.size(), 1);

    // A removal named only by the /dev node, with an empty sysfs path, still finds the tablet.
    // Removing the unmatched mouse afterwards calls no removal callback.
    made->nodeRemoved(QString(), dev("hidraw1"));
    QCOMPARE(m_removed, m_matched);
    made->nodeRemoved(other);
    QCOMPARE(m_removed.size(), 1);
}

// The tablet arrives through nodeAdded after an empty open, so the alert tests go through the
// hot-plug path; m_matched then holds exactly that tablet.
std::unique_ptr<HidrawManager> TestHidrawManager::managerWithTablet(HidrawDevice **device)
{
    quint32 result = 0;
    auto made = manager(kHidOptionsSeize, &result);
    const QString tablet = m_sysfs->add(
        { "hidraw1", 3, kVendor, kTevraM, "Tevra M", "", hidFixture("vendor-tablet.hex"), {} });
    made->nodeAdded(tablet, dev("hidraw1"));
    *device = m_matched.size() == 1 ? static_cast<HidrawDevice *>(m_matched.first()) : nullptr;
    return made;
}

// A real message box runs its own nested loop, in which the removal and a
// SIGTERM arrive: both reach the program only after the box has closed, and
// a report read as the box returns, before what waited for it has run, goes
// behind it: behind the device's removal, so it never reaches the program.
// Once the program is ending, the timers that waited run no more.
void TestHidrawManager::heldBackDuringAnAlert()
{
    // The box's nested loop runs through QtRunLoop. ModalRuns holds back work while it lasts, and
    // setModalRuns makes the system's reads and removals go through it.
    QtRunLoop runLoop;
    ModalRuns runs(&runLoop);
    m_system->setModalRuns(&runs);
    QtAlerts alerts(&runs);
    HidrawDevice *device = nullptr;
    const auto made = managerWithTablet(&device);
    QVERIFY(device);
    QList<QByteArray> reports;
    device->registerInputReportCallback(
        [&](const InputReport &report) { reports.append(bytesOf(report.bytes)); }, 64);

    QStringList order;
    // A device service's screen check, due many times while the box is open.
    platform::RunLoop &timers = runs.defaultModeLoop();
    // Its due runs are held with the rest, and the final order holds no 'check' at all.
    const platform::RunLoop::TimerId check
        = timers.repeat(0.01, this, [&] { order << QStringLiteral("check"); });
    // What the driver's delegate does with a signal while anything waits.
    SignalWatcher watcher([&] {
        order << QStringLiteral("signal");
        const auto terminated = [&] {
            order << QStringLiteral("terminated");
            timers.cancel(check);
        };
        // Not holding means nothing waits, so the program ends at once. Otherwise beginEnding
        // closes the box and terminated is queued behind what already waits.
        if (!runs.isHolding()) {
            terminated();
            return;
        }
        runs.beginEnding();
        runs.deliver(terminated);
    });
    const QByteArray pen = QByteArray::fromHex("02A10010203040506070");
    const QByteArray lifted = QByteArray::fromHex("02A00010203040500000");
    // The report is read while the box is open, then the removal comes and
    // the signal ends the box.
    QTimer::singleShot(50, [&] { m_calls->sendReport(dev("hidraw1"), pen); });
    QTimer readBack;
    // Polls every 10 ms until two things wait, the screen check and the pen report just read. Only
    // then do the removal and SIGTERM come, so both arrive while the box is open.
    QObject::connect(&readBack, &QTimer::timeout, [&] {
        if (runs.heldBack() < 2)
            return; // not read yet: only the screen check waits
        readBack.stop();
        made->nodeRemoved(QString(), dev("hidraw1"));
        ::raise(SIGTERM);
    });
    readBack.start(10);
    QTimer::singleShot(5000, [&] { runs.beginEnding(); }); // a guard against a box left open
    const int answer
        = alerts.run(QStringLiteral("Update"), QString(), { QStringLiteral("OK"), QStringLiteral("Cancel") });
    const qsizetype removedDuringAlert = m_removed.size();
    order << QStringLiteral("alert returned");
    // Ended by beginEnding rather than a button, the box answers 0.
    QCOMPARE(answer, 0);
    QCOMPARE(removedDuringAlert, 0);
    QVERIFY(reports.isEmpty());
    // Read right after the box returned, this report is queued behind the held removal, so it is
    // never delivered.
    m_calls->sendReport(dev("hidraw1"), lifted);
    device->readAvailable();
    QVERIFY(reports.isEmpty());

    // Held work runs from the main loop, so QTRY waits for it: the pen report read during the box
    // arrives first, then the removal.
    QTRY_COMPARE(order, (QStringList { "signal", "alert returned", "terminated" }));
    QCOMPARE(reports, QList<QByteArray> { pen });
    QCOMPARE(m_removed, m_matched);
    // runs is local, so the system must not keep a pointer to it past this test.
    m_system->setModalRuns(nullptr);
}

namespace {

// Lines of the program's log that say why reports were dropped.
int g_dropLines = 0;
// Globals, because the handler is a capture-less lambda turned into a QtMessageHandler pointer.
// Each line is passed on to the previous handler, so QTest still matches its expected messages.
QtMessageHandler g_testHandler = nullptr;

// Counts them while it lives.
struct DropLines
{
    DropLines()
    {
        g_dropLines = 0;
        g_testHandler = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
                if (text.contains(QLatin1String("cannot hold every report")))
                    ++g_dropLines;
                g_testHandler(type, context, text);
            });
    }
    // Restores the previous handler; copying is deleted so that the restore happens only once.
    ~DropLines() { qInstallMessageHandler(g_testHandler); }
    DropLines(const DropLines &) = delete;
    DropLines &operator=(const DropLines &) = delete;
    int count() const { return g_dropLines; }
};

} // namespace

// A pen left in range while an alert stays open: the newest 1024 reports
// wait, the drop said once; those read after other work was queued reach
// the driver behind it.
void TestHidrawManager::heldBackReportsAreTheNewest()
{
    ModalRuns runs;
    m_system->setModalRuns(&runs);
    HidrawDevice *device = nullptr;
    const auto made = managerWithTablet(&device);
    QVERIFY(device);
    QStringList order;
    device->registerInputReportCallback(
        [&](const InputReport &report) {
            // Bytes 2 and 3 carry n big-endian. For n = 1049 they are 04 19, hex '0419', read back
            // as 1049.
            order << QString::number(bytesOf(report.bytes).mid(2, 2).toHex().toInt(nullptr, 16));
        },
        64);

    const auto report = [](int n) {
        QByteArray bytes = QByteArray::fromHex("02A10000203040506070");
        bytes[2] = char(n >> 8);
        bytes[3] = char(n & 0xFF);
        return bytes;
    };
    QTest::ignoreMessage(QtInfoMsg,
        QRegularExpression("hidraw1: cannot hold every report during an alert: the oldest are dropped$"));
    // Counts during the alert below: the drop must be logged once, however many reports are lost.
    const DropLines dropLines;
    {
        const ModalRuns::Scope alert(&runs);
        // 1100 reports are read 50 at a time, at n = 49, 99 and so on up to 1099. The timer is
        // delivered at n = 1049, after that batch's read, so it waits behind report 1049 and ahead
        // of 1050.
        for (int n = 0; n < 1100; ++n) {
            m_calls->sendReport(dev("hidraw1"), report(n));
            if (n % 50 == 49)
                device->readAvailable();
            // A device service's timer comes due.
            if (n == 1049)
                runs.deliver([&] { order << QStringLiteral("timer"); });
        }
        // Nothing runs while the scope holds; leaving it delivers everything held, in order.
        QVERIFY(order.isEmpty());
    }
    QCOMPARE(dropLines.count(), 1);
    QStringList expected;
    // 1100 − 1024 = 76, so reports 76 to 1099 arrive, with 'timer' just before 1050.
    for (int n = 1100 - 1024; n < 1100; ++n) {
        if (n == 1050)
            expected << QStringLiteral("timer");
        expected << QString::number(n);
    }
    QCOMPARE(order, expected);
    m_system->setModalRuns(nullptr);
}

// Two pens in range while an alert stays open, each read between two reads
// of the other: a million reads, and what waits stays within the bound all
// along. Once the alert has closed the newest reports of both arrive, in
// the order they were read, the drop said once per device.
void TestHidrawManager::twoPensHeldWithinTheBound()
{
    ModalRuns runs;
    m_system->setModalRuns(&runs);
    HidrawDevice *tablet = nullptr;
    const auto made = managerWithTablet(&tablet);
    QVERIFY(tablet);
    const QString display = m_sysfs->add(
        { "hidraw2", 3, kVendor, kSorvi22, "Sorvi 22", "", hidFixture("vendor-tablet.hex"), {} });
    made->nodeAdded(display, dev("hidraw2"));
    QCOMPARE(m_matched.size(), 2);
    // The second matched device, hidraw2.
    auto *pen = static_cast<HidrawDevice *>(m_matched[1]);
    QStringList delivered;
    for (HidrawDevice *device : { tablet, pen }) {
        device->registerInputReportCallback(
            [&delivered, device, tablet](const InputReport &report) {
                // Bytes 2 to 5 hold n big-endian, written by qToBigEndian below and read back
                // here.
                delivered << QStringLiteral("%1 %2")
                                 .arg(device == tablet ? 't' : 'p')
                                 .arg(bytesOf(report.bytes).mid(2, 4).toHex().toUInt(nullptr, 16));
            },
            64);
    }
    for (const char *node : { "hidraw1", "hidraw2" })
        QTest::ignoreMessage(QtInfoMsg,
            QRegularExpression(QStringLiteral("%1: cannot hold every report during an alert: the oldest "
                                              "are dropped$")
                                   .arg(QLatin1String(node))));
    const DropLines dropLines;

    // Far beyond the per-device bound, so both devices drop reports for most of the run.
    constexpr int kReads = 500000; // per device
    QByteArray report = QByteArray::fromHex("02A10000000040506070");
    {
        const ModalRuns::Scope alert(&runs);
        for (int n = 0; n < kReads; ++n) {
            qToBigEndian(quint32(n), report.data() + 2);
            m_calls->sendReport(dev("hidraw1"), report);
            tablet->readAvailable();
            m_calls->sendReport(dev("hidraw2"), report);
            pen->readAvailable();
            // The bounds are checked after every pair of reads, not only at the end, so they must
            // hold throughout.
            if (runs.heldBack() > ModalRuns::kHeldInTotal
                || runs.heldReportsOf(tablet) > ModalRuns::kHeldReportsPerSource
                || runs.heldReportsOf(pen) > ModalRuns::kHeldReportsPerSource)
                QFAIL(qPrintable(QStringLiteral("after %1 reads of each: %2 held, %3 and %4 reports")
                                     .arg(n + 1)
                                     .arg(runs.heldBack())
                                     .arg(runs.heldReportsOf(tablet))
                                     .arg(runs.heldReportsOf(pen))));
        }
        QVERIFY(delivered.isEmpty());
    }
    // One drop line per device, not one per dropped report.
    QCOMPARE(dropLines.count(), 2);
    QStringList expected;
    // The last kHeldReportsPerSource reports of each device, interleaved tablet then pen, as they
    // were read.
    for (int n = kReads - ModalRuns::kHeldReportsPerSource; n < kReads; ++n)
        expected << QStringLiteral("t %1").arg(n) << QStringLiteral("p %1").arg(n);
    QCOMPARE(delivered, expected);
    // Nothing stays held once the scope has ended.
    QCOMPARE(runs.heldBack(), 0);
    m_system->setModalRuns(nullptr);
}

// Unplugged while an alert is open and its pen still reporting: once its
// held-back removal has run, nothing of it waits any more, so that a device
// plugged in later, made where it was, is not counted with its reports.
void TestHidrawManager::removedDeviceTakesItsHeldReports()
{
    ModalRuns runs;
    m_system->setModalRuns(&runs);
    HidrawDevice *device = nullptr;
    const auto made = managerWithTablet(&device);
    QVERIFY(device);
    QList<QByteArray> reports;
    device->registerInputReportCallback(
        [&](const InputReport &report) { reports.append(bytesOf(report.bytes)); }, 64);
    const QByteArray pen = QByteArray::fromHex("02A10010203040506070");
    int heldAfterRemoval = -1;
    {
        const ModalRuns::Scope alert(&runs);
        m_calls->sendReport(dev("hidraw1"), pen);
        device->readAvailable();
        made->nodeRemoved(QString(), dev("hidraw1"));
        // Queued behind the removal; when it runs, it records how much still waits.
        runs.deliver([&] { heldAfterRemoval = runs.heldBack(); });
        // Read before udev's removal reached the program.
        m_calls->sendReport(dev("hidraw1"), pen);
        m_calls->sendReport(dev("hidraw1"), pen);
        device->readAvailable();
        // Five wait: the first report, the removal, the recording work and the two reports read
        // after the removal.
        QCOMPARE(runs.heldBack(), 5);
    }
    QCOMPARE(reports, QList<QByteArray> { pen });
    QCOMPARE(m_removed.size(), 1);
    // The removal took the two later reports with it, so nothing waited when the recording work
    // ran, and only the first report was delivered.
    QCOMPARE(heldAfterRemoval, 0);
    m_system->setModalRuns(nullptr);
}

void TestHidrawManager::eventNodesAddedLaterAreSeized()
{
    const QString tablet = m_sysfs->add(
        { "hidraw0", 3, kVendor, kTevraM, "Tevra M", "", hidFixture("vendor-tablet.hex"), { "event3" } });
    quint32 result = 0;
    auto made = manager(kHidOptionsSeize, &result);
    // Seizing grabs the event node listed at open.
    QCOMPARE(m_calls->grabbed, QStringList { dev("input/event3") });

    // A new event node appears under the tablet's sysfs entry. inputNodeAdded rescans and grabs
    // it, and a second rescan grabs nothing twice.
    FakeSysfs::addEvent(tablet, "event8");
    made->inputNodeAdded();
    QCOMPARE(m_calls->grabbed, (QStringList { dev("input/event3"), dev("input/event8") }));
    made->inputNodeAdded();
    QCOMPARE(m_calls->grabbed.size(), 2);

    // Plugged in later, before udev has given the user its event node: the
    // tablet works at once and is seized when the input node's event comes.
    const QString later = m_sysfs->add(
        { "hidraw1", 3, kVendor, kSorvi22, "Sorvi 22", "", hidFixture("vendor-tablet.hex"), { "event9" } });
    // The new event node cannot be opened yet. The warning is logged, the device is matched
    // anyway, and the grab comes with the next inputNodeAdded once the error is cleared.
    m_calls->openErrors[dev("input/event9")] = EACCES;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot open .*/input/event9 to seize it: "));
    made->nodeAdded(later);
    QCOMPARE(m_matched.size(), 2);
    QCOMPARE(m_calls->grabbed.size(), 2);
    m_calls->openErrors.clear();
    made->inputNodeAdded();
    QCOMPARE(m_calls->grabbed.last(), dev("input/event9"));
    QCOMPARE(m_calls->grabbed.size(), 3);
}

// On a machine with HID devices: the real nodes through udev, unseized so
// that nothing the user holds is taken away.
void TestHidrawManager::realHidrawNodes()
{
    // Real sysfs and /dev: a missing node or missing access ends in a skip rather than a failure.
    HidrawSystem system;
    QString why;
    if (!system.available(&why))
        QSKIP(qPrintable("hidraw unavailable: " + why));
    const QStringList paths = platform::native::hidrawSysPaths(QStringLiteral("/sys"));
    QVERIFY(!paths.isEmpty());
    const auto node = platform::native::readHidrawNode(paths.first());
    QVERIFY(node);

    HidrawManager real(system);
    // Matches exactly the first node's ids, so at least that node is expected.
    real.setDeviceMatchingMultiple({ { node->vendorId, node->productId } });
    QList<HidDevice *> matched;
    const quint32 result = real.open(kHidOptionsNone);
    if (result == hidresult::NotPermitted)
        QSKIP(qPrintable("no access to " + node->devNode));
    QCOMPARE(result, hidresult::Success);
    real.registerDeviceMatchingCallback([&](HidDevice *device) { matched.append(device); });
    real.scheduleWithRunLoop();
    // matched stays empty when the node itself could not be opened, even though open answered
    // Success.
    if (matched.isEmpty())
        QSKIP(qPrintable(node->devNode + " could not be opened"));
    QCOMPARE(matched.first()->property(kHidVendorID), QVariant(node->vendorId));
    QCOMPARE(matched.first()->property(kHidProductID), QVariant(node->productId));
}

// QTEST_MAIN builds the application object and event loop that the QTRY checks and the message box
// rely on.
QTEST_MAIN(TestHidrawManager)
#include "tst_hidrawmanager.moc"
