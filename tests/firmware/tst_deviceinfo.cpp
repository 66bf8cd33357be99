/*
 * Tests DeviceInfo, which reads version and CPU information from a simulated device through a
 * DeviceExchange, formats version text, and for the Kalverin S stores in user defaults whether the
 * firmware reads as 1.15. init prepares the run loop, HID system, device and in-memory defaults,
 * and each test calls makeInfo to build the exchange and info for one model and mode. The timed
 * cases pin the delays: 1 s after interfaceBound, 0.1 s before the default is written, 0.5 s from
 * entering the boot program to the first query and between the version reply and the CPU query. In
 * the boot program a failed query is retried once. cleanup ends the info, then the exchange, then
 * drains the loop and checks that nothing scheduled still holds the info object.
 */
#include <QTest>

#include "firmware/deviceexchange.h"
#include "firmware/deviceinfo.h"
#include "platform/sim/simdesktop.h"
#include "store/ovmodels.h"
#include "store/ovpublicdefine.h"
#include "support_firmwaredevice.h"

using namespace firmware;
using namespace std::chrono_literals;

class TestDeviceInfo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void versionText_data();
    void versionText();
    void kalverinSPreference_data();
    void kalverinSPreference();
    void bootProgramAsksForCpuInfo();
    void kalverinSAfterBinding_data();
    void kalverinSAfterBinding();
    void cleanupDuringTheDelayQueriesNothing();
    void cpuQueryWithoutCallback();
    void bootProgramEntry();
    void bootProgramQueriesFail_data();
    void bootProgramQueriesFail();
    void diagnosticsVersions();

private:
    // boot becomes setIsFirmwareUpdate, which selects boot-program behaviour.
    void makeInfo(store::Model model, bool boot);

    std::unique_ptr<platform::sim::SimRunLoop> m_runLoop;
    std::unique_ptr<platform::sim::SimHidSystem> m_hid;
    std::unique_ptr<fwtest::SimFirmwareDevice> m_device;
    std::unique_ptr<platform::sim::MemoryUserDefaults> m_defaults;
    std::shared_ptr<DeviceExchange> m_exchange;
    std::shared_ptr<DeviceInfo> m_info;
    std::unique_ptr<fwtest::LogCapture> m_log;
};

void TestDeviceInfo::init()
{
    m_log = std::make_unique<fwtest::LogCapture>();
    m_runLoop = std::make_unique<platform::sim::SimRunLoop>();
    m_hid = std::make_unique<platform::sim::SimHidSystem>();
    m_device = std::make_unique<fwtest::SimFirmwareDevice>(*m_hid, *m_runLoop);
    m_defaults = std::make_unique<platform::sim::MemoryUserDefaults>();
}

void TestDeviceInfo::makeInfo(store::Model model, bool boot)
{
    m_exchange = DeviceExchange::create(*m_runLoop, store::devKeyFor(model));
    m_device->attach(*m_exchange);
    // DeviceInfo shares ownership of the exchange, which is why m_exchange is a shared_ptr.
    m_info = DeviceInfo::create(m_exchange, *m_runLoop, *m_defaults);
    m_info->setIsFirmwareUpdate(boot);
}

void TestDeviceInfo::cleanup()
{
    // Only tests that called makeInfo have objects to end, and the info is ended before the
    // exchange it uses.
    if (m_info) {
        m_info->cleanup();
        m_exchange->cleanup();
        m_runLoop->drain();
        // Nothing the object scheduled holds it any more.
        QCOMPARE(m_info.use_count(), 1L);
    }
    m_info.reset();
    m_exchange.reset();
    m_device.reset();
    m_hid.reset();
    m_runLoop.reset();
    m_defaults.reset();
    m_log.reset();
}

void TestDeviceInfo::versionText_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("text");
    QTest::newRow("1.15") << 1 << 15 << QStringLiteral("1.15");
    QTest::newRow("minor below 10") << 1 << 5 << QStringLiteral("1.05");
    // The minor number shows as two digits, with extra digits cut rather than rounded: 123 gives
    // 12 and 100 gives 10, while 5 is padded to 05.
    QTest::newRow("minor 123 reads as decimals") << 1 << 123 << QStringLiteral("1.12");
    QTest::newRow("failed read") << 0 << 0 << QStringLiteral("0.00");
    QTest::newRow("minor 100") << 2 << 100 << QStringLiteral("2.10");
}

void TestDeviceInfo::versionText()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, text);
    QCOMPARE(firmware::versionText(quint16(major), quint16(minor)), text);
}

void TestDeviceInfo::kalverinSPreference_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("silent");
    // preset is what the defaults hold before the read (none means unset), and expected is what
    // they hold afterwards.
    QTest::addColumn<QVariant>("preset");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("fwVer");
    const QVariant none;
    QTest::newRow("Kalverin S 1.15") << int(store::Model::KalverinS) << 15 << false << none << QVariant(true)
                                     << QStringLiteral("1.15");
    QTest::newRow("Kalverin S 1.05") << int(store::Model::KalverinS) << 5 << false << QVariant(true)
                                     << QVariant(false) << QStringLiteral("1.05");
    // A version the device did not give is none, not 0.00.
    QTest::newRow("failed read keeps YES")
        << int(store::Model::KalverinS) << 15 << true << QVariant(true) << QVariant(true) << QString();
    QTest::newRow("failed read writes nothing")
        << int(store::Model::KalverinS) << 15 << true << none << none << QString();
    // For any model other than the Kalverin S the key is left alone, even after a good read.
    QTest::newRow("Kalverin M never writes") << int(store::Model::KalverinM) << 15 << false << none << none
                                             << QStringLiteral("1.15");
}

void TestDeviceInfo::kalverinSPreference()
{
    QFETCH(int, model);
    QFETCH(int, minor);
    QFETCH(bool, silent);
    QFETCH(QVariant, preset);
    QFETCH(QVariant, expected);
    QFETCH(QString, fwVer);
    makeInfo(store::Model(model), false);
    if (preset.isValid())
        m_defaults->setValue(store::KalverinSIs115, preset);
    // With minor 5 the firmware reads as 1.05, which stores false even over a preset of true.
    m_device->firmwareMinor = quint8(minor);
    m_device->silent = silent;

    bool read = false;
    m_info->hfvers([&] { read = true; });
    QVERIFY(fwtest::runUntil(*m_runLoop, [&] { return read; }));
    // A silent device is asked twice: the second request goes out 1 s after
    // the first one's deadline, and the read ends at its own deadline.
    QCOMPARE(m_runLoop->now(), silent ? 3.0 : 0.0);
    QCOMPARE(m_info->fwVer(), fwVer);
    QCOMPARE(m_info->hdVer(), silent ? QString() : QStringLiteral("1.02"));
    m_runLoop->advance(0.09);
    // The default is written 0.1 s after the read ends: still at the preset after 0.09 s, and at
    // the expected value after 0.11 s.
    QCOMPARE(m_defaults->value(store::KalverinSIs115), preset); // not before 0.1 s
    m_runLoop->advance(0.02);
    QCOMPARE(m_defaults->value(store::KalverinSIs115), expected);
    // Five more seconds bring no further request, so a completed read is not repeated.
    m_runLoop->advance(5);
    QCOMPARE(
        m_device->requestTimes(), silent ? (std::vector<double> { 0.0, 2.0 }) : std::vector<double> { 0.0 });
}

void TestDeviceInfo::bootProgramAsksForCpuInfo()
{
    makeInfo(store::Model::KalverinS, true);
    // With a 0.05 s reply delay, the CPU request of the first round goes out at 0.05 + 0.5 = 0.55
    // s.
    m_device->answerDelay = 0.05;
    int alerts = 0;
    std::vector<std::optional<CpuInfo>> completions;
    m_info->setShowUpdateAlert([&] {
        ++alerts;
        // The prompt reads what the query stored.
        QCOMPARE(m_info->cpuInfo(), (CpuInfo{3, 1, 5}));
    });
    m_info->setRequestCpuInfoComplete(
        [&](const std::optional<CpuInfo> &info) { completions.push_back(info); });

    // A diagnostics window's read: the same two queries, and no prompt.
    m_info->hfvers();
    QVERIFY(fwtest::runUntil(*m_runLoop, [&] { return completions.size() == 1; }));
    m_runLoop->advance(1);
    QCOMPARE(alerts, 0);
    // The CPU answer is stored even though no prompt opened.
    QCOMPARE(m_info->cpuInfo(), (CpuInfo{3, 1, 5}));
    // The boot program's entry: its CPU answer opens the prompt.
    const double entered = m_runLoop->now();
    m_info->bootProgramEntered({});
    QVERIFY(fwtest::runUntil(*m_runLoop, [&] { return alerts == 1; }));
    QCOMPARE(completions, (std::vector<std::optional<CpuInfo>> { CpuInfo { 3, 1, 5 }, CpuInfo { 3, 1, 5 } }));
    QCOMPARE(m_device->commandWords(), (std::vector<quint16>{0x0202, 0x0204, 0x0202, 0x0204}));
    // The CPU request goes out 0.5 s after the version reply.
    QVERIFY(qAbs(m_device->requestTimes()[1] - 0.55) < 1e-9);
    // On entry the version request waits 0.5 s, its reply takes 0.05 s, and the CPU request
    // follows 0.5 s later: entered + 1.05.
    QVERIFY(qAbs(m_device->requestTimes()[3] - (entered + 1.05)) < 1e-9);
    // In its boot program even the Kalverin S leaves the default alone.
    QVERIFY(!m_defaults->value(store::KalverinSIs115).isValid());
}

void TestDeviceInfo::kalverinSAfterBinding_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("boot");
    QTest::addColumn<bool>("reads");
    QTest::newRow("Kalverin S") << int(store::Model::KalverinS) << false << true;
    QTest::newRow("Kalverin M") << int(store::Model::KalverinM) << false << false;
    QTest::newRow("Kalverin S in its boot program") << int(store::Model::KalverinS) << true << false;
}

void TestDeviceInfo::kalverinSAfterBinding()
{
    QFETCH(int, model);
    QFETCH(bool, boot);
    QFETCH(bool, reads);
    makeInfo(store::Model(model), boot);
    // Outside the boot program, a Kalverin S reads its version 1 s after the interface is bound.
    m_info->interfaceBound();
    m_runLoop->advance(0.99);
    QVERIFY(m_device->requests().empty());
    m_runLoop->advance(0.01);
    if (!reads) {
        m_runLoop->advance(2);
        QVERIFY(m_device->requests().empty());
        QVERIFY(m_defaults->all().isEmpty());
        return;
    }
    QCOMPARE(m_device->commandWords(), std::vector<quint16>{0x0202});
    // The reply comes at once, so the write of the default is the next thing due, 0.1 s later.
    QCOMPARE(m_device->requestTimes(), std::vector<double>{1.0});
    QCOMPARE(m_runLoop->nextDueTime(), m_runLoop->now() + 0.1);
    m_runLoop->advance(0.1);
    QCOMPARE(m_defaults->value(store::KalverinSIs115), QVariant(true));
}

void TestDeviceInfo::cleanupDuringTheDelayQueriesNothing()
{
    makeInfo(store::Model::KalverinS, false);
    m_info->interfaceBound();
    // cleanup at 0.5 s falls inside the 1 s delay, so the read is cancelled before its request.
    m_runLoop->advance(0.5);
    m_info->cleanup();
    m_runLoop->advance(2);
    QVERIFY(m_device->requests().empty());
    QVERIFY(m_info->hdVer().isNull());
}

void TestDeviceInfo::cpuQueryWithoutCallback()
{
    makeInfo(store::Model::TevraS, false);
    int alerts = 0;
    m_info->setShowUpdateAlert([&] { ++alerts; });
    // The Tevra S is model 4, and no completion callback is set.
    m_info->requestCpuInfo();
    m_runLoop->drain();
    QCOMPARE(m_device->requests().size(), size_t(1));
    QCOMPARE(m_device->requests()[0].words[1], quint16(0x0102)); // Tevra S, model 4
    // The query completed, yet outside the boot program no CPU information is kept and no prompt
    // opens.
    QVERIFY(!m_info->cpuInfo());
    QCOMPARE(alerts, 0);

    // A result that arrives after cleanup reaches nobody.
    std::vector<std::optional<CpuInfo>> completions;
    m_info->setRequestCpuInfoComplete(
        [&](const std::optional<CpuInfo> &info) { completions.push_back(info); });
    m_device->answerDelay = 0.05;
    // drain sends this request, but the 0.05 s reply is still pending when cleanup runs.
    m_info->requestCpuInfo();
    m_runLoop->drain();
    QCOMPARE(m_device->requests().size(), size_t(2));
    m_info->cleanup();
    m_runLoop->advance(1);
    QVERIFY(completions.empty());
}

void TestDeviceInfo::bootProgramEntry()
{
    makeInfo(store::Model::TevraM, true);
    int firsts = 0;
    int alerts = 0;
    m_info->setShowUpdateAlert([&] { ++alerts; });
    m_info->bootProgramEntered([&] {
        // The quit notice goes out before the query.
        QVERIFY(m_device->requests().empty());
        ++firsts;
    });
    m_runLoop->advance(0.49);
    QCOMPARE(firsts, 0);
    m_runLoop->advance(0.01);
    QCOMPARE(firsts, 1);
    // The version request goes out 0.5 s after entry, after the callback has run; the reply comes
    // at once.
    QCOMPARE(m_device->requestTimes(), std::vector<double>{0.5});
    m_runLoop->advance(0.49);
    QCOMPARE(alerts, 0);
    m_runLoop->advance(0.01);
    // The prompt opens at 1.0 s, together with the CPU query that went out 0.5 s after the version
    // reply.
    QCOMPARE(alerts, 1);
    QCOMPARE(m_device->commandWords(), (std::vector<quint16>{0x0202, 0x0204}));
    QCOMPARE(m_info->hdVer(), QStringLiteral("1.02"));
    QCOMPARE(m_info->cpuInfo(), (CpuInfo{3, 1, 5}));
}

void TestDeviceInfo::bootProgramQueriesFail_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("silent") << QStringLiteral("silent");
    QTest::newRow("wrong CRC") << QStringLiteral("crc");
    QTest::newRow("device error code") << QStringLiteral("code");
}

void TestDeviceInfo::bootProgramQueriesFail()
{
    // Each query is asked once more; when the answer still fails, the prompt
    // opens without facts: no 0.00, no CPU and no pen of code 0.
    QFETCH(QString, failure);
    makeInfo(store::Model::TevraM, true);
    if (failure == QLatin1String("silent"))
        m_device->silent = true;
    else if (failure == QLatin1String("crc"))
        m_device->corruptCrc = true;
    else
        m_device->resultCodes = { { 0x0202, 3 }, { 0x0204, 3 } };
    int alerts = 0;
    std::vector<std::optional<CpuInfo>> completions;
    m_info->setShowUpdateAlert([&] { ++alerts; });
    m_info->setRequestCpuInfoComplete(
        [&](const std::optional<CpuInfo> &info) { completions.push_back(info); });
    m_info->bootProgramEntered({});
    QVERIFY(fwtest::runUntil(*m_runLoop, [&] { return alerts == 1; }));
    // Each query is sent twice, and the version's retry comes before the first CPU request.
    QCOMPARE(m_device->commandWords(), (std::vector<quint16> { 0x0202, 0x0202, 0x0204, 0x0204 }));
    QVERIFY(m_info->hdVer().isNull());
    QVERIFY(m_info->fwVer().isNull());
    QVERIFY(!m_info->cpuInfo());
    // The completion callback runs once, with an empty result.
    QCOMPARE(completions, std::vector<std::optional<CpuInfo>> { std::nullopt });
    const QString key = store::devKeyFor(store::Model::TevraM);
    const QStringList lines = m_log->lines("ov.firmware");
    QVERIFY(lines.contains(key + QStringLiteral(": cannot read versions: no valid reply")));
    QVERIFY(lines.contains(key + QStringLiteral(": cannot read CPU information: no valid reply")));
}

void TestDeviceInfo::diagnosticsVersions()
{
    makeInfo(store::Model::M482PlusV2, false);
    // A hardware minor of 0 is formatted as 1.00, not left empty.
    m_device->hardwareMinor = 0;
    QString hd, fw;
    int calls = 0;
    m_info->readVersions([&](const QString &h, const QString &f) {
        hd = h;
        fw = f;
        ++calls;
    });
    QVERIFY(fwtest::runUntil(*m_runLoop, [&] { return calls == 1; }));
    QCOMPARE(hd, QStringLiteral("1.00"));
    QCOMPARE(fw, QStringLiteral("1.15"));
    // A diagnostics read of versions writes nothing to the defaults.
    QVERIFY(m_defaults->all().isEmpty());

    m_info->cleanup();
    // cleanup clears both version strings back to null.
    QVERIFY(m_info->hdVer().isNull());
    QVERIFY(m_info->fwVer().isNull());
}

QTEST_GUILESS_MAIN(TestDeviceInfo)
#include "tst_deviceinfo.moc"
