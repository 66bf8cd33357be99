// A driver that cannot post (uinput refused) leaves the tablets' event nodes
// to the kernel's own driver, so that the pen still moves the pointer, and
// says why; once udev tells of the uinput node again and the virtual devices
// can be made, it takes the tablets over without a restart.

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "fakehidraw.h"
#include "platform/linux/hidrawmanager.h"
#include "platform/linux/hidrawsystem.h"
#include "platform/linux/uinputeventposter.h"
#include "platform/linux/uinputtranslator.h"
#include "platform/linux/uinputwatch.h"
#include "platform/sim/simplatform.h"
#include "recordingsink.h"

using namespace platform;
using namespace platform::native;

namespace {

constexpr int kVendor = 0x3A8F;
constexpr int kTevraM = 0x1104;
constexpr int kSorvi22 = 0x1113;

// Alerts as the driver meets them outside a graphical session: nobody could
// answer, so none may be run.
class UnanswerableAlerts : public sim::ScriptedAlerts
{
public:
    bool answerable() const override { return false; }
};

} // namespace

class TestUinputWatch : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tabletsWaitUntilPostingWorks_data();
    void tabletsWaitUntilPostingWorks();
    void postingFromTheStartTakesOverAtOnce();

private:
    QString dev(const QString &name) const { return m_fake->dev(name); }
    // A seizing manager, as the driver opens its main one.
    std::unique_ptr<HidrawManager> openManager();

    std::unique_ptr<FakeHidraw> m_fake;
    QList<HidDevice *> m_matched;
};

void TestUinputWatch::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_fake = std::make_unique<FakeHidraw>();
    QVERIFY(m_fake->dir.isValid());
    m_matched.clear();
    m_fake->sysfs.add(
        { "hidraw0", 3, kVendor, kTevraM, "Tevra M", "", hidFixture("vendor-tablet.hex"), { "event4" } });
}

void TestUinputWatch::cleanup()
{
    m_fake.reset();
}

std::unique_ptr<HidrawManager> TestUinputWatch::openManager()
{
    auto made = std::make_unique<HidrawManager>(m_fake->system);
    made->setDeviceMatchingMultiple({ { kVendor, kTevraM }, { kVendor, kSorvi22 } });
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^hidraw unavailable: no .*/hidraw\\* device nodes"));
    made->registerDeviceMatchingCallback([this](HidDevice *device) { m_matched.append(device); });
    const quint32 result = made->open(kHidOptionsSeize);
    if (result != hidresult::Success)
        qWarning("the manager did not open: %u", result);
    made->scheduleWithRunLoop();
    return made;
}

void TestUinputWatch::tabletsWaitUntilPostingWorks_data()
{
    QTest::addColumn<bool>("graphical");
    QTest::newRow("graphical session: alert and log line") << true;
    QTest::newRow("outside a graphical session: log line only") << false;
}

void TestUinputWatch::tabletsWaitUntilPostingWorks()
{
    QFETCH(bool, graphical);

    // The refusal a user meets: the node as the kernel made it, root's only.
    // (Root opens it anyway; a fifo is then refused at its first request.)
    const QString node = m_fake->dir.filePath(QStringLiteral("uinput"));
    QCOMPARE(::mkfifo(QFile::encodeName(node).constData(), 0600), 0);
    QString refusal;
    QVERIFY(!LibevdevUinputSink(node).create(VirtualDevice::Mouse, mouseDescription(), &refusal));
    QVERIFY2(refusal.contains(node + QStringLiteral(": ")) && refusal.contains(QStringLiteral("prw-------")),
        qPrintable(refusal));

    auto owned = std::make_unique<RecordingSink>();
    owned->refusal = refusal;
    RecordingSink &sink = *owned;
    UinputEventPoster poster(std::move(owned));
    poster.setDesktop(QRectF(0, 0, 1920, 1080));

    sim::SimBus bus;
    sim::SimPlatform sim(bus, QLatin1String(kDriverBundleId));
    UnanswerableAlerts nobody;
    const Desktop &simulated = sim.platform();
    const Desktop desktop { simulated.runLoop, simulated.local, simulated.distributed, simulated.displays,
        simulated.workspace, simulated.defaults, simulated.strings,
        graphical ? static_cast<Alerts &>(sim.alerts) : nobody, simulated.filePanels, simulated.keyboard,
        simulated.files, simulated.modalRuns, simulated.dataFolder, simulated.bundleId };

    // The cause (the node and its access) and the remedy, where the driver
    // was started, in the graphical session too.
    const QString title = QStringLiteral("The driver cannot post input events");
    const QRegularExpression alertLine(
        QStringLiteral("^%1: The Orvane tablet driver cannot create its virtual "
                       "pen, mouse and keyboard: %2\\. .*run: sudo modprobe uinput .+")
            .arg(title, QRegularExpression::escape(refusal)));
    QTest::ignoreMessage(QtWarningMsg, alertLine);
    UinputWatch watch(poster, m_fake->system, desktop);
    watch.start();

    // The driver's managers open after it: the tablet is matched and read,
    // its event node stays free.
    auto manager = openManager();
    QCOMPARE(m_matched.size(), 1);
    QCOMPARE(m_fake->calls.openPaths(), QStringList { dev("hidraw0") });
    QVERIFY(m_fake->calls.grabbed.isEmpty());

    // What happens while the user reads the alert (or, outside a graphical
    // session, after the line).
    auto meanwhile = [&] {
        // A tablet plugged in stays free too.
        const QString later = m_fake->sysfs.add({ "hidraw1", 3, kVendor, kSorvi22, "Sorvi 22", "",
            hidFixture("vendor-tablet.hex"), { "event7" } });
        manager->nodeAdded(later);
        QCOMPARE(m_matched.size(), 2);
        QVERIFY(m_fake->calls.grabbed.isEmpty());

        // Udev tells of the node (the module loaded) before the user has it.
        sink.refusal = QStringLiteral("cannot open /dev/uinput: Permission denied (crw------- root root)");
        QTest::ignoreMessage(
            QtInfoMsg, QRegularExpression("^uinput still unavailable: cannot open /dev/uinput: "));
        manager->uinputChanged();
        QVERIFY(m_fake->calls.grabbed.isEmpty());
        QVERIFY(sink.created.empty());

        // The rule's grant applied: devices made, both tablets taken over.
        sink.refusal.clear();
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^uinput available: "));
        manager->uinputChanged();
        QVERIFY(poster.available());
        QCOMPARE(sink.created.size(), size_t(3)); // mouse, keyboard, pen
        QCOMPARE(m_fake->calls.grabbed, (QStringList { dev("input/event4"), dev("input/event7") }));
        // Said once: the other manager's monitor tells of the same change.
        manager->uinputChanged();
        QCOMPARE(m_fake->calls.grabbed.size(), 2);
        QCOMPARE(sink.created.size(), size_t(3));
    };
    // The alert stays open until it has said all it had to: then it closes,
    // as it would hold back the reports of the tablets taken over.
    bool openAfterTakeOver = true;
    sim.alerts.queueAnswer(0, 3600.0);
    sim.alerts.setSpin([&](double, const std::function<bool()> &open) {
        meanwhile();
        openAfterTakeOver = open();
    });

    // The alert comes on the next turn, not fatal; none where nobody sees it.
    QVERIFY(sim.alerts.shown().empty() && nobody.shown().empty());
    sim.runLoop.drain();
    QVERIFY(nobody.shown().empty());
    if (graphical) {
        QCOMPARE(sim.alerts.shown().size(), size_t(1));
        const auto &shown = sim.alerts.shown().front();
        QCOMPARE(shown.title, title);
        QVERIFY(alertLine.match(shown.title + QStringLiteral(": ") + shown.message).hasMatch());
        QCOMPARE(shown.buttons, QStringList { QStringLiteral("OK") });
        QVERIFY(!openAfterTakeOver);
    } else {
        meanwhile();
    }
    QCOMPARE(m_fake->calls.grabbed.size(), 2);

    // From now on a tablet plugged in is taken over as it comes.
    const QString third = m_fake->sysfs.add(
        { "hidraw2", 3, kVendor, kTevraM, "Tevra M", "", hidFixture("vendor-tablet.hex"), { "event9" } });
    manager->nodeAdded(third);
    QCOMPARE(m_fake->calls.grabbed.last(), dev("input/event9"));
    QCOMPARE(sim.alerts.shown().size(), size_t(graphical ? 1 : 0));
}

void TestUinputWatch::postingFromTheStartTakesOverAtOnce()
{
    UinputEventPoster poster(std::make_unique<RecordingSink>());
    sim::SimBus bus;
    sim::SimPlatform sim(bus, QLatin1String(kDriverBundleId));
    UinputWatch watch(poster, m_fake->system, sim.platform());
    watch.start(); // not a line
    auto manager = openManager();
    QCOMPARE(m_fake->calls.grabbed, QStringList { dev("input/event4") });
    sim.runLoop.drain();
    QVERIFY(sim.alerts.shown().empty());
}

QTEST_MAIN(TestUinputWatch)
#include "tst_uinputwatch.moc"
