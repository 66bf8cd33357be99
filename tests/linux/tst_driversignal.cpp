// The driver on the Linux platform's hidraw, run loop, message boxes and
// signal handling (the rest of the desktop simulated), a Tevra M's pen in
// range while the device's diagnostics update alert is open, a real message
// box on the offscreen platform. SIGTERM, as a desktop session ends, closes
// the box and ends the driver at once: a report read right after the signal
// and those that follow do not keep it running. The scenario runs in a
// process of its own, whose end (not only its event loop's) is watched.

#include <csignal>
#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "driver/appdelegate.h"
#include "driver/ovmanager.h"
#include "driver/ovservice.h"
#include "fakehidcalls.h"
#include "hidfixture.h"
#include "platform/linux/hidrawdevice.h"
#include "platform/linux/hidrawsystem.h"
#include "platform/linux/messageboxalerts.h"
#include "platform/linux/qtrunloop.h"
#include "platform/linux/signalwatcher.h"
#include "platform/plist.h"
#include "platform/sim/simplatform.h"
#include "store/ovmodels.h"
#include "store/ovpublicdefine.h"
#include "store/ovpublicobject.h"

namespace {

// How long the driver's process may take to end once the signal came, its
// teardown included. It takes well under a second (7 to 220 ms for the loop
// in the sanitizer build); the test runs alone (RUN_SERIAL), and a driver
// that does not end at all runs on until the deadline below.
constexpr int kEndWithinMs = 1000;
// Set in the process that runs the scenario.
constexpr char kScenarioVariable[] = "OV_SIGNAL_SCENARIO";
constexpr char kSignalRaised[] = "signal raised";
// Generous: the test is built with sanitizers in CI.
constexpr int kDeadlineMs = 30000;

} // namespace

class TestDriverSignal : public QObject
{
    Q_OBJECT

private slots:
    void sigtermDuringAnAlertWhileThePenReports();
    void signalsEndTheProgramOnceTheWatcherIsGone_data();
    void signalsEndTheProgramOnceTheWatcherIsGone();
};

void TestDriverSignal::sigtermDuringAnAlertWhileThePenReports()
{
    if (!qEnvironmentVariableIsSet(kScenarioVariable)) {
        // This same test in a process of its own: it passes there, and the
        // process is gone within the bound of the signal.
        QProcess scenario;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kScenarioVariable), QStringLiteral("1"));
        scenario.setProcessEnvironment(environment);
        scenario.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        scenario.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(QTest::currentTestFunction()) });
        QVERIFY(scenario.waitForStarted());
        QElapsedTimer sinceStart;
        sinceStart.start();
        QByteArray out;
        while (!out.contains(kSignalRaised) && scenario.state() != QProcess::NotRunning
               && sinceStart.elapsed() < kDeadlineMs) {
            scenario.waitForReadyRead(10);
            out += scenario.readAllStandardOutput();
        }
        QVERIFY2(out.contains(kSignalRaised), out.constData());
        QElapsedTimer sinceSignal;
        sinceSignal.start();
        const bool ended = scenario.waitForFinished(kDeadlineMs);
        const qint64 took = sinceSignal.elapsed();
        out += scenario.readAllStandardOutput();
        if (!ended)
            scenario.kill();
        QVERIFY2(ended, "the driver's process still runs");
        QCOMPARE(scenario.exitStatus(), QProcess::NormalExit);
        QVERIFY2(scenario.exitCode() == 0, out.constData());
        QVERIFY2(took <= kEndWithinMs, qPrintable(QStringLiteral("ended %1 ms after SIGTERM").arg(took)));
        return;
    }
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    const QString devKey = store::devKeyFor(store::Model::TevraM);

    // A Tevra M on a fake sysfs tree; its node is a socket the test writes
    // the pen's reports into.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString dev = dir.filePath(QStringLiteral("dev"));
    QVERIFY(QDir().mkpath(dev));
    const QString node = dev + QStringLiteral("/hidraw0");
    FakeSysfs sysfs(dir.path());
    sysfs.add({ .hidraw = QStringLiteral("hidraw0"),
        .vendorId = 0x3A8F,
        .productId = 0x1104,
        .usbProduct = QStringLiteral("Tevra M"),
        .hidName = QStringLiteral("Orvane Tevra M"),
        .reportDescriptor = hidFixture(QStringLiteral("vendor-tablet.hex")),
        .events = {} });
    FakeCalls calls;
    platform::native::HidrawSystem hid(
        platform::native::HidrawEnvironment { dir.path(), dev, &calls, false });

    // The Linux run loop, alerts and hidraw; the rest simulated. Held-back
    // work and the bus follow the Linux run loop.
    platform::native::QtRunLoop runLoop; // outlives the held-back work that it runs
    platform::sim::SimBus bus;
    platform::sim::SimPlatform sim(bus, QLatin1String(platform::kDriverBundleId));
    sim.modalRuns.setRunLoop(&runLoop);
    hid.setModalRuns(&sim.modalRuns);
    platform::sim::SimDistributedCenter distributed(bus, runLoop);
    platform::native::QtAlerts alerts(&sim.modalRuns);
    const platform::Platform &simulated = sim.platform();
    platform::Platform platform { { runLoop, sim.local, distributed, sim.displays, sim.workspace,
                                      sim.defaults, sim.strings, alerts, sim.filePanels, sim.keyboard,
                                      sim.files, sim.modalRuns, simulated.dataFolder, simulated.bundleId },
        hid, sim.usb, sim.poster, sim.modifierTap };
    QVariantMap saved;
    sim.files.setHook([&saved, &devKey](const QString &path, const QByteArray &bytes) {
        if (path.endsWith(QStringLiteral("/.OVCFGS_") + devKey))
            saved = platform::plist::parse(bytes).value_or(QVariant()).toMap();
    });

    driver::AppDelegate delegate(platform);
    QString endedBy;
    delegate.setTerminationHandler([&endedBy](const QString &reason) { endedBy = reason; });
    const auto tablet = [&]() -> platform::native::HidrawDevice * {
        driver::OVManager *manager = delegate.manager();
        driver::OVService *service = manager ? manager->service(devKey) : nullptr;
        return service ? dynamic_cast<platform::native::HidrawDevice *>(service->deviceRefForPup(0xFF0A))
                       : nullptr;
    };
    const QByteArray pen = QByteArray::fromHex("02A04000200010000000");
    QElapsedTimer sinceSignal;
    platform::native::SignalWatcher signalWatcher([&] {
        delegate.terminate(QStringLiteral("signal"));
        // The pen's next report, read right after the signal, while the box
        // is still on the stack.
        calls.sendReport(node, pen);
        if (platform::native::HidrawDevice *device = tablet())
            device->readAvailable();
    });

    // The pen reports every 5 ms from the moment the alert is open.
    QTimer penInRange;
    connect(&penInRange, &QTimer::timeout, this, [&] { calls.sendReport(node, pen); });
    bool alertSeen = false;
    int step = 0;
    int ticks = 0;
    QTimer script;
    connect(&script, &QTimer::timeout, this, [&] {
        driver::OVManager *manager = delegate.manager();
        switch (step) {
        case 0: // the tablet is bound: the settings application asks for diagnostics
            if (!tablet())
                return;
            bus.inject(
                { store::OVCFGDiaSDNotification, QString(), { { devKey, QStringLiteral("Tevra M") } } });
            ++step;
            return;
        case 1: // the window is open: its update button
            if (manager->pressControl(QStringLiteral("OVDIAWinCtrl"), QStringLiteral("bView2")))
                ++step;
            return;
        case 2: // the alert is open: a setting changes, the pen comes into range
            if (!qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                return;
            alertSeen = true;
            bus.inject({ store::OVCFGDNotification, QString(),
                { { devKey,
                    QVariantMap { { QStringLiteral("c"), store::OVCFGPenKey },
                        { QStringLiteral("k"), store::OVCFGTips }, { QStringLiteral("v"), false } } } } });
            penInRange.start(5);
            ++step;
            return;
        case 3: // the change has reached the driver's store: the session ends
            if (++ticks < 10
                || manager->service(devKey)->configMan()->queryConfiguration(
                       store::OVCFGPenKey, store::OVCFGTips)
                    != QVariant(false))
                return;
            ++step;
            sinceSignal.start();
            std::fputs(kSignalRaised, stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
            ::raise(SIGTERM);
            QTimer::singleShot(kEndWithinMs, this, [] {
                if (QWidget *modal = QApplication::activeModalWidget())
                    modal->close();
                QCoreApplication::exit(1);
            });
            return;
        }
    });
    script.start(10);
    bool waited = false;
    QTimer::singleShot(kDeadlineMs, this, [&waited] {
        waited = true;
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        QCoreApplication::exit(2);
    });

    delegate.applicationDidFinishLaunching();
    const int code = QCoreApplication::exec();
    const qint64 took = sinceSignal.isValid() ? sinceSignal.elapsed() : -1;
    penInRange.stop();
    script.stop();

    QVERIFY2(!waited, qPrintable(QStringLiteral("stuck at step %1").arg(step)));
    QVERIFY(alertSeen);
    QVERIFY2(code == 0, qPrintable(QStringLiteral("still running %1 ms after SIGTERM").arg(took)));
    QCOMPARE(endedBy, QStringLiteral("signal"));
    // The change made while the alert was open, written on the way out.
    const QVariant tips = saved.value(store::OVCFGPenKey).toMap().value(store::OVCFGTips);
    QVERIFY2(tips.typeId() == QMetaType::Bool && !tips.toBool(), qPrintable(tips.toString()));
}

void TestDriverSignal::signalsEndTheProgramOnceTheWatcherIsGone_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// The driver's watcher goes before the rest of the program is torn down: a
// signal that comes then ends the program as it would without the watcher,
// instead of being written to a pipe nobody reads.
void TestDriverSignal::signalsEndTheProgramOnceTheWatcherIsGone()
{
    QFETCH(int, signal);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // As in the driver: the test library's own handler out of the way.
        ::signal(signal, SIG_DFL);
        {
            const platform::native::SignalWatcher watcher([] { ::_exit(3); });
        }
        ::raise(signal);
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFSIGNALED(status), qPrintable(QStringLiteral("exited with %1").arg(WEXITSTATUS(status))));
    QCOMPARE(WTERMSIG(status), signal);
}

QTEST_MAIN(TestDriverSignal)
#include "tst_driversignal.moc"
