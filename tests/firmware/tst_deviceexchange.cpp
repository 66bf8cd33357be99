/*
 * Exercises DeviceExchange, the request and reply channel to a firmware device, against a
 * simulated HID device and a run loop that keeps virtual time. init builds a fresh exchange keyed
 * to the Kalverin S and attaches the simulated device to it. Each test drives commands through the
 * callback-style command functions, most of them through helpers that turn a callback into a plain
 * return value. It then checks the results, the requests the device recorded, the virtual time
 * that passed and the captured log lines. The cases cover result decoding, device error codes,
 * deadlines and settling gaps, late and stray reports, queuing, withdrawal of a gone requester's
 * requests, and a sequence counter shared across exchanges.
 */
#include <QTest>

#include "firmware/devcmd.h"
#include "firmware/deviceexchange.h"
#include "store/ovmodels.h"
#include "support_firmwaredevice.h"

using namespace firmware;
using namespace std::chrono_literals;
using fwtest::await;

namespace {

// The seven commands with their results as plain values, for the tables.
int checkRunSpace(platform::sim::SimRunLoop &loop, DeviceExchange &exchange, int number = 3)
{
    // Interface number 3 is the one every passing test uses. absentInterface passes 1, 2, 0 and 4,
    // and sees the command fail without a request going out. The result is 0 for the boot program,
    // 1 for the application and 4 for anything else, failures included.
    return await<int>(loop, [&](auto done) { Tll_IapCmd_CheckRunSpace(exchange, number, done); });
}

// Returns -1 on failure. A real reply can still be negative: flashSpace shows a top-bit-set reply
// coming back as INT32_MIN, not -1.
qint32 reserveFlash(platform::sim::SimRunLoop &loop, DeviceExchange &exchange, int number = 3)
{
    return await<qint32>(loop, [&](auto done) { Tll_IapCmd_CheckReserveFlashSpace(exchange, number, done); });
}

// Asks for space 0. On success it returns 1, the simulated device's runSpace changes from 1 to 0,
// and the payload is the single byte 0. It returns 0 on failure.
int modifyRunSpace(platform::sim::SimRunLoop &loop, DeviceExchange &exchange)
{
    return await<int>(loop, [&](auto done) { Tll_IapCmd_ModifyRunSpace(exchange, 3, 0, done); });
}

// Every test passes a 1032-byte record, and payloadsReachTheDevice finds it unchanged as the
// request payload. Returns 1 on success and 0 on failure.
int transmitRecord(platform::sim::SimRunLoop &loop, DeviceExchange &exchange, std::span<const std::uint8_t> record)
{
    return await<int>(loop, [&](auto done) { Tll_IapCmd_TransmitVersionFile(exchange, 3, record, done); });
}

// Size and CRC go out high byte first, for example 0x12345 and 0xDEADBEEF become the payload bytes
// 00 01 23 45 de ad be ef.
int transmitPara(platform::sim::SimRunLoop &loop, DeviceExchange &exchange, quint32 size, quint32 crc)
{
    return await<int>(loop, [&](auto done) { Tll_IapCmd_TransmitVersionFilePara(exchange, 3, size, crc, done); });
}

// The model number changes the request's words (see informationCommands). Any failure gives an
// empty optional, and no ov.stdout line is logged.
std::optional<VersionRecord> readVersion(platform::sim::SimRunLoop &loop, DeviceExchange &exchange, int model)
{
    return await<std::optional<VersionRecord>>(
        loop, [&](auto done) { Tll_DevCmd_ReadVersionInfo(exchange, 3, model, done); });
}

// Like readVersion, a failure yields an empty optional with nothing logged. The simulated device
// answers {3, 1, 5}.
std::optional<CpuInfo> readCpu(platform::sim::SimRunLoop &loop, DeviceExchange &exchange, int model)
{
    return await<std::optional<CpuInfo>>(loop,
                                         [&](auto done) { Tll_DevCmd_ReadCpuInfo(exchange, 3, model, done); });
}

} // namespace

// Every fixture is rebuilt in init and torn down in cleanup, so no state carries from one test or
// data row to the next.
class TestDeviceExchange : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void informationCommands();
    void runSpace_data();
    void runSpace();
    void commandFailures_data();
    void commandFailures();
    void flashSpace_data();
    void flashSpace();
    void payloadsReachTheDevice();
    void reportsDuringWait_data();
    void reportsDuringWait();
    void sendFailure();
    void silentDeviceEndsAtDeadline();
    void cleanupEndsWait();
    void interfaceGoneEndsWait();
    void lateReplyIsDropped();
    void lateReplyNeverAnswersTheNext_data();
    void lateReplyNeverAnswersTheNext();
    void replyAfterStrayReportNeverAnswersTheNext();
    void absentInterface_data();
    void absentInterface();
    void exchangesAreQueued();
    void requestsOfAGoneRequesterAreWithdrawn();
    void sequenceIsSharedByDevices();

private:
    std::unique_ptr<platform::sim::SimRunLoop> m_runLoop;
    std::unique_ptr<platform::sim::SimHidSystem> m_hid;
    std::unique_ptr<fwtest::SimFirmwareDevice> m_device;
    std::shared_ptr<DeviceExchange> m_exchange;
    std::unique_ptr<fwtest::LogCapture> m_log;
};

void TestDeviceExchange::init()
{
    // The log capture is created first and destroyed last, so it also sees lines logged while the
    // exchange is built and torn down.
    m_log = std::make_unique<fwtest::LogCapture>();
    m_runLoop = std::make_unique<platform::sim::SimRunLoop>();
    m_hid = std::make_unique<platform::sim::SimHidSystem>();
    m_device = std::make_unique<fwtest::SimFirmwareDevice>(*m_hid, *m_runLoop);
    // The device key passed here prefixes every warning the exchange logs; the deadline tests
    // compare against key + text.
    m_exchange = DeviceExchange::create(*m_runLoop, store::devKeyFor(store::Model::KalverinS));
    // Without attach the exchange has no interface, and commands fail before anything is sent, as
    // sequenceIsSharedByDevices shows for an unattached exchange.
    m_device->attach(*m_exchange);
}

void TestDeviceExchange::cleanup()
{
    // cleanup ends any pending wait, and drain then runs the resulting callbacks while the objects
    // they capture still exist. Resetting before this would leave queued callbacks pointing at
    // destroyed fixtures.
    m_exchange->cleanup();
    m_runLoop->drain();
    m_exchange.reset();
    m_device.reset();
    m_hid.reset();
    m_runLoop.reset();
    m_log.reset();
}

void TestDeviceExchange::informationCommands()
{
    const auto version = readVersion(*m_runLoop, *m_exchange, 7);
    QVERIFY(version);
    QCOMPARE(version->firmwareMajor, quint16(1));
    QCOMPARE(version->firmwareMinor, quint16(15));
    QCOMPARE(version->hardwareMajor, quint16(1));
    QCOMPARE(version->hardwareMinor, quint16(2));
    QCOMPARE(version->reserved[5], std::uint8_t(5));
    QCOMPARE(version->further, (std::array<quint16, 3>{7, 8, 9}));

    QCOMPARE(readCpu(*m_runLoop, *m_exchange, 2), std::optional<CpuInfo>(CpuInfo{3, 1, 5}));

    // Both information reads produce one request each: a 1101-byte report with a valid CRC, zero
    // padding, no payload and word 0 set to 0.
    const auto &requests = m_device->requests();
    QCOMPARE(requests.size(), size_t(2));
    for (const fwtest::Request &request : requests) {
        QCOMPARE(request.reportLength, 1101);
        QVERIFY(request.crcValid);
        QVERIFY(request.zeroPadded);
        QVERIFY(request.payload.isEmpty());
        QCOMPARE(request.words[0], quint16(0));
    }
    // The version read carries 0x0101 and the command word 0x0202; the CPU read for model 2
    // carries 0x0102 and 0x0204. commandFailures keys results by these same command words.
    QCOMPARE(requests[0].words[1], quint16(0x0101));
    QCOMPARE(requests[0].words[2], quint16(0x0202));
    QCOMPARE(requests[1].words[1], quint16(0x0102)); // model 2, the M517 V2
    QCOMPARE(requests[1].words[2], quint16(0x0204));
    // Successful commands write nothing to ov.stdout.
    QCOMPARE(m_log->lines("ov.stdout"), QStringList());
    // Answered on the next turn: no virtual time passed.
    QCOMPARE(m_runLoop->now(), 0.0);
}

void TestDeviceExchange::runSpace_data()
{
    // spaceByte is the data byte the device returns, resultCode is its error code for 0x0101, and
    // corruptCrc spoils the reply's checksum.
    QTest::addColumn<QByteArray>("spaceByte");
    QTest::addColumn<int>("resultCode");
    QTest::addColumn<bool>("corruptCrc");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("boot program") << QByteArray(1, '\0') << 0 << false << 0 << QStringList();
    QTest::newRow("application") << QByteArray(1, '\1') << 0 << false << 1 << QStringList();
    // Any byte other than 0 or 1 maps to 4, the same value a failed query yields.
    QTest::newRow("other space") << QByteArray(1, '\2') << 0 << false << 4 << QStringList();
    // The CheckRunSpace line puts "0x " before the code, unlike the other commands' lines in
    // commandFailures. A device code goes through as is (3), while a bad CRC or a reply without
    // data logs 8.
    QTest::newRow("device error") << QByteArray(1, '\0') << 3 << false << 4
                                  << QStringList{QStringLiteral("Tll_IapCmd_CheckRunSpace RspErrCode: 0x 3")};
    QTest::newRow("bad CRC") << QByteArray(1, '\0') << 0 << true << 4
                             << QStringList{QStringLiteral("Tll_IapCmd_CheckRunSpace RspErrCode: 0x 8")};
    QTest::newRow("reply without data") << QByteArray("") << 0 << false << 4
                                        << QStringList{QStringLiteral("Tll_IapCmd_CheckRunSpace RspErrCode: 0x 8")};
}

void TestDeviceExchange::runSpace()
{
    QFETCH(QByteArray, spaceByte);
    QFETCH(int, resultCode);
    QFETCH(bool, corruptCrc);
    QFETCH(int, expected);
    QFETCH(QStringList, log);
    m_device->runSpaceByte = spaceByte;
    // 0x0101 is CheckRunSpace's command word, the same one lateReplyIsDropped builds by hand.
    m_device->resultCodes[0x0101] = quint16(resultCode);
    m_device->corruptCrc = corruptCrc;
    QCOMPARE(checkRunSpace(*m_runLoop, *m_exchange), expected);
    QCOMPARE(m_log->lines("ov.stdout"), log);
}

void TestDeviceExchange::commandFailures_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("line");
    QTest::newRow("ModifyRunSpace") << 0x0102 << QStringLiteral("Tll_IapCmd_ModifyRunSpace RspErrCode: 6");
    QTest::newRow("CheckReserveFlashSpace") << 0x0103
                                            << QStringLiteral("Tll_IapCmd_CheckReserveFlashSpace RspErrCode: 6");
    QTest::newRow("TransmitVersionFile") << 0x0104 << QStringLiteral("Tll_IapCmd_TransmitVersionFile RspErrCode: 6");
    QTest::newRow("TransmitVersionFilePara") << 0x0105
                                             << QStringLiteral("Tll_IapCmd_TransmitVersionFilePara RspErrCode: 6");
    QTest::newRow("ReadVersionInfo logs nothing") << 0x0202 << QString();
    QTest::newRow("ReadCpuInfo logs nothing") << 0x0204 << QString();
}

void TestDeviceExchange::commandFailures()
{
    QFETCH(int, command);
    QFETCH(QString, line);
    // Code 6 is made to fail exactly one command. Each IAP command logs its name with the code,
    // while the two information reads fail quietly.
    m_device->resultCodes[quint16(command)] = 6;
    // A zero-filled record is enough here, because only the failure path is checked.
    const std::array<std::uint8_t, 1032> record{};
    bool failed = false;
    switch (command) {
    case 0x0102:
        failed = modifyRunSpace(*m_runLoop, *m_exchange) == 0;
        break;
    case 0x0103:
        // A failed flash query is signalled by -1; the other IAP commands signal failure by 0.
        failed = reserveFlash(*m_runLoop, *m_exchange) == -1;
        break;
    case 0x0104:
        failed = transmitRecord(*m_runLoop, *m_exchange, record) == 0;
        break;
    case 0x0105:
        failed = transmitPara(*m_runLoop, *m_exchange, 1, 2) == 0;
        break;
    case 0x0202:
        failed = !readVersion(*m_runLoop, *m_exchange, 1);
        break;
    default:
        failed = !readCpu(*m_runLoop, *m_exchange, 1);
        break;
    }
    QVERIFY(failed);
    QCOMPARE(m_log->lines("ov.stdout"), line.isNull() ? QStringList() : QStringList{line});
    // Exactly one request reaches the device, so the exchange itself does not retry a command that
    // failed.
    QCOMPARE(m_device->commandWords(), std::vector<quint16>{quint16(command)});
}

void TestDeviceExchange::flashSpace_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint64>("expected");
    // The four data bytes are read low byte first as a signed 32-bit value: 00 00 01 00 gives
    // 0x00010000 = 65536, and 00 00 00 80 gives 0x80000000, which is INT32_MIN.
    QTest::newRow("65536") << QByteArray::fromHex("00000100") << qint64(65536);
    QTest::newRow("low byte first") << QByteArray::fromHex("01020304") << qint64(0x04030201);
    QTest::newRow("top bit set") << QByteArray::fromHex("00000080") << qint64(INT32_MIN);
}

void TestDeviceExchange::flashSpace()
{
    QFETCH(QByteArray, data);
    QFETCH(qint64, expected);
    m_device->flashBytes = data;
    QCOMPARE(qint64(reserveFlash(*m_runLoop, *m_exchange)), expected);
}

void TestDeviceExchange::payloadsReachTheDevice()
{
    std::array<std::uint8_t, 1032> record;
    // Multiplying by 13 and truncating to a byte gives neighbouring positions different values, so
    // a shifted or reordered payload would fail the comparison.
    for (size_t i = 0; i < record.size(); ++i)
        record[i] = std::uint8_t(i * 13);
    QCOMPARE(modifyRunSpace(*m_runLoop, *m_exchange), 1);
    // The simulated device starts in runSpace 1 (sendFailure sees it stay 1), so 0 proves the
    // payload was applied.
    QCOMPARE(m_device->runSpace, 0);
    QCOMPARE(transmitPara(*m_runLoop, *m_exchange, 0x12345, 0xDEADBEEF), 1);
    QCOMPARE(transmitRecord(*m_runLoop, *m_exchange, record), 1);

    const auto &requests = m_device->requests();
    QCOMPARE(requests.size(), size_t(3));
    QCOMPARE(requests[0].payload, QByteArray(1, '\0'));
    QCOMPARE(requests[1].payload, QByteArray::fromHex("00012345deadbeef"));
    QCOMPARE(requests[2].payload, QByteArray(reinterpret_cast<const char *>(record.data()), 1032));
    for (const fwtest::Request &request : requests) {
        QVERIFY(request.crcValid);
        QVERIFY(request.zeroPadded);
        // Every IAP request carries 0x0301 in word 1, while the information reads in
        // informationCommands carry a model-dependent word there.
        QCOMPARE(request.words[1], quint16(0x0301));
    }
}

void TestDeviceExchange::reportsDuringWait_data()
{
    // before is a report the device sends ahead of its reply, withReply says whether the reply
    // follows, and endsAt is the virtual time at which the result is in.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("withReply");
    QTest::addColumn<int>("expected");
    QTest::addColumn<double>("endsAt");
    // A 10-byte report is passed over and the real reply gives 1. An 8-byte or empty report ends
    // the wait at once with the failure value 4. With no reply, the wait runs to the 1 s deadline.
    QTest::newRow("10-byte report changes nothing") << QByteArray(10, '\x01') << true << 1 << 0.2;
    QTest::newRow("8-byte report ends the wait") << QByteArray::fromHex("0102030405060708") << true << 4 << 0.2;
    QTest::newRow("empty report ends the wait") << QByteArray() << true << 4 << 0.2;
    QTest::newRow("10-byte report alone: deadline") << QByteArray(10, '\xFC') << false << 4 << 1.0;
}

void TestDeviceExchange::reportsDuringWait()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, withReply);
    QFETCH(int, expected);
    QFETCH(double, endsAt);
    m_device->answerDelay = 0.2;
    m_device->beforeReply = {before};
    m_device->replyAtAll = withReply;
    QCOMPARE(checkRunSpace(*m_runLoop, *m_exchange), expected);
    QCOMPARE(m_runLoop->now(), endsAt);
}

void TestDeviceExchange::sendFailure()
{
    // Every send is refused, so the command fails at time 0 without waiting for a deadline. It
    // logs the driver's send error followed by the command's code 8, and the device's runSpace is
    // left at 1.
    m_device->refuseReports(platform::hidresult::Error);
    QCOMPARE(modifyRunSpace(*m_runLoop, *m_exchange), 0);
    QCOMPARE(m_runLoop->now(), 0.0);
    QCOMPARE(m_log->lines("ov.stdout"), (QStringList{QStringLiteral("Driver_Comm_SendFailed: -536870212"),
                                                     QStringLiteral("Tll_IapCmd_ModifyRunSpace RspErrCode: 8")}));
    QCOMPARE(m_device->runSpace, 1);
}

void TestDeviceExchange::silentDeviceEndsAtDeadline()
{
    // Queries wait 1 s, flash writes 5 s, as the run loop counts them from
    // the request; after each deadline the next request waits 1 s more.
    m_device->silent = true;
    QList<double> settled; // from each deadline to the next request
    // Returns the command's result paired with the time from its request to its result. It also
    // records in settled the gap from the previous command's end to this request; the first
    // command starts at 0 and has no previous deadline.
    const auto timed = [&](auto command) {
        const double started = m_runLoop->now();
        const auto result = command();
        const double sent = m_device->requestTimes().back();
        if (started > 0)
            settled << sent - started;
        return std::make_pair(result, m_runLoop->now() - sent);
    };
    QCOMPARE(timed([&] { return readVersion(*m_runLoop, *m_exchange, 7).has_value(); }),
             std::make_pair(false, 1.0));
    QCOMPARE(timed([&] { return readCpu(*m_runLoop, *m_exchange, 7).has_value(); }), std::make_pair(false, 1.0));
    QCOMPARE(timed([&] { return checkRunSpace(*m_runLoop, *m_exchange); }), std::make_pair(4, 1.0));
    QCOMPARE(timed([&] { return reserveFlash(*m_runLoop, *m_exchange); }), std::make_pair(qint32(-1), 5.0));
    const std::array<std::uint8_t, 1032> record{};
    QCOMPARE(timed([&] { return transmitRecord(*m_runLoop, *m_exchange, record); }), std::make_pair(0, 5.0));
    QCOMPARE(timed([&] { return transmitPara(*m_runLoop, *m_exchange, 0, 0); }), std::make_pair(0, 5.0));
    QCOMPARE(timed([&] { return modifyRunSpace(*m_runLoop, *m_exchange); }), std::make_pair(0, 5.0));
    // Each of the six commands after the first went out exactly 1 s after the one before it timed
    // out.
    QCOMPARE(settled, QList<double>(6, 1.0));

    const QString key = store::devKeyFor(store::Model::KalverinS);
    // There is one timeout warning per command; the first carries the 1000 ms query deadline and
    // the last the 5000 ms flash-write deadline.
    QCOMPARE(m_log->warnings().size(), 7);
    QCOMPARE(m_log->warnings().first(), key + QStringLiteral(": cannot read reply: none within 1000 ms"));
    QCOMPARE(m_log->warnings().last(), key + QStringLiteral(": cannot read reply: none within 5000 ms"));
    // A timed-out command fails as a missing reply does.
    QCOMPARE(m_log->lines("ov.stdout"),
             (QStringList{QStringLiteral("Tll_IapCmd_CheckRunSpace RspErrCode: 0x 8"),
                          QStringLiteral("Tll_IapCmd_CheckReserveFlashSpace RspErrCode: 8"),
                          QStringLiteral("Tll_IapCmd_TransmitVersionFile RspErrCode: 8"),
                          QStringLiteral("Tll_IapCmd_TransmitVersionFilePara RspErrCode: 8"),
                          QStringLiteral("Tll_IapCmd_ModifyRunSpace RspErrCode: 8")}));
}

void TestDeviceExchange::cleanupEndsWait()
{
    m_device->silent = true;
    std::vector<int> results;
    // The device never answers, so this request waits toward its 1 s deadline.
    Tll_IapCmd_CheckRunSpace(*m_exchange, 3, [&](int space) { results.push_back(space); });
    // Queued behind it, never sent.
    Tll_IapCmd_CheckRunSpace(*m_exchange, 3, [&](int space) { results.push_back(space); });
    // At 0.5 s the first request is on the wire and the second is still queued.
    m_runLoop->advance(0.5);
    QCOMPARE(m_device->requests().size(), size_t(1));
    m_exchange->cleanup();
    m_runLoop->drain();
    // cleanup ends both at 0.5 s with the failure value 4, the queued one without being sent, and
    // logs no timeout warning because no deadline passed.
    QCOMPARE(results, (std::vector<int>{4, 4}));
    QCOMPARE(m_runLoop->now(), 0.5);
    QVERIFY(m_log->warnings().isEmpty());

    // Nothing is sent once the service has gone, and no deadline is left.
    QCOMPARE(reserveFlash(*m_runLoop, *m_exchange), -1);
    QCOMPARE(m_device->requests().size(), size_t(1));
    // The test reads -1.0 as no timer left scheduled on the run loop.
    QCOMPARE(m_runLoop->nextDueTime(), -1.0);
}

void TestDeviceExchange::interfaceGoneEndsWait()
{
    m_device->silent = true;
    int space = -1;
    Tll_IapCmd_CheckRunSpace(*m_exchange, 3, [&](int result) { space = result; });
    m_runLoop->advance(0.25);
    // Clearing the interface while the device is silent ends the wait at 0.25 s with 4, well
    // before the 1 s deadline.
    m_exchange->setDeviceRef(kInterface0C, nullptr);
    m_runLoop->drain();
    QCOMPARE(space, 4);
    QCOMPARE(m_runLoop->now(), 0.25);
}

void TestDeviceExchange::lateReplyIsDropped()
{
    m_device->answerDelay = 1.5;
    RequestReport request{};
    // The request is built by hand with a fresh sequence number and the CheckRunSpace words, so
    // DriverCommSend can be driven directly with its own outcome callback.
    buildRequestReport(request, takeSequenceNumber(), 0, 0x0301, 0x0101, {});
    // The outcome starts as Replied so that TimedOut proves the callback ran.
    CommOutcome outcome = CommOutcome::Replied;
    m_exchange->DriverCommSend(3, request, std::chrono::milliseconds(1000),
                               [&](CommOutcome o, std::span<const std::uint8_t>) { outcome = o; });
    m_runLoop->advance(1.0);
    QCOMPARE(outcome, CommOutcome::TimedOut);

    // The reply comes at 1.5 s with nobody waiting: it lands nowhere, and the
    // next exchange gets its own.
    m_runLoop->advance(1.0);
    // Time is now 2.0 s, past the reply at 1.5 s, and the exchange is no longer waiting.
    QVERIFY(!m_exchange->isWaiting());
    m_device->answerDelay = 0;
    // A result of 1 shows this query got the device's fresh reply, not the stale one.
    QCOMPARE(checkRunSpace(*m_runLoop, *m_exchange), 1);
    QCOMPARE(m_device->requests().size(), size_t(2));
    QCOMPARE(m_log->lines("ov.stdout"), QStringList());
}

void TestDeviceExchange::lateReplyNeverAnswersTheNext_data()
{
    QTest::addColumn<double>("late"); // seconds after the version's 1-second deadline
    QTest::newRow("just after the deadline") << 0.01;
    QTest::newRow("0.55 s late") << 0.55;
    QTest::newRow("just before the next request") << 0.99;
}

void TestDeviceExchange::lateReplyNeverAnswersTheNext()
{
    // The version's reply comes after its deadline, while the next command
    // (a run-space query, which the device answers just within its own
    // deadline) waits: the late reply is dropped with a line, and the
    // run-space query gets its own reply, not the version record (whose data
    // byte 0 would read as the boot program).
    QFETCH(double, late);
    // The version reply comes 0.01 to 0.99 s after the version's 1 s deadline, which is before the
    // next request goes out at 2.0 s.
    m_device->answerDelay = 1.0 + late;
    bool versionFailed = false;
    int space = -1;
    Tll_DevCmd_ReadVersionInfo(*m_exchange, 3, 7, [&](std::optional<VersionRecord> record) {
        versionFailed = !record;
        // Set inside the callback so that it applies only to the run-space request: 0.995 s, just
        // inside that request's own 1 s deadline.
        m_device->answerDelay = 0.995;
        Tll_IapCmd_CheckRunSpace(*m_exchange, 3, [&](int result) { space = result; });
    });
    QVERIFY(fwtest::runUntil(*m_runLoop, [&] { return space != -1; }));
    QVERIFY(versionFailed);
    QCOMPARE(space, 1);
    // The run-space request goes out at 2.0 s, which is the version's deadline at 1.0 s plus the 1
    // s settling gap.
    QCOMPARE(m_device->requestTimes(), (std::vector<double> { 0.0, 2.0 }));
    const QString key = store::devKeyFor(store::Model::KalverinS);
    QCOMPARE(m_log->warnings(),
        (QStringList { key + QStringLiteral(": cannot read reply: none within 1000 ms"),
            key + QStringLiteral(": cannot take reply: it came after its request's deadline") }));

    // A request queued during the settling time goes nowhere once the
    // service has gone.
    m_device->silent = true;
    // A silent device makes this query fail at its deadline, which starts a new settling gap.
    QCOMPARE(checkRunSpace(*m_runLoop, *m_exchange), 4);
    int after = -1;
    Tll_IapCmd_CheckRunSpace(*m_exchange, 3, [&](int result) { after = result; });
    m_runLoop->advance(0.5);
    // Half a second into the gap the request is still held back, not yet sent.
    QVERIFY(m_exchange->isSettling());
    m_exchange->cleanup();
    m_runLoop->drain();
    QCOMPARE(after, 4);
    // Only three requests ever went out: the version read and the two run-space queries that were
    // sent.
    QCOMPARE(m_device->requests().size(), size_t(3));
    QCOMPARE(m_runLoop->nextDueTime(), -1.0);
}

void TestDeviceExchange::replyAfterStrayReportNeverAnswersTheNext()
{
    // A report that is no reply ends the version's wait at 0.1 s; the
    // version's own reply follows at 0.6 s, while the next command (a
    // run-space query) would wait. It is dropped as late, and the run-space
    // query gets its own reply, not the version record (whose data byte 0
    // would read as the boot program).
    m_device->silentFor[0x0202] = true;
    m_device->answerDelay = 0.995;
    bool versionFailed = false;
    int space = -1;
    Tll_DevCmd_ReadVersionInfo(*m_exchange, 3, 7, [&](std::optional<VersionRecord> record) {
        versionFailed = !record;
        Tll_IapCmd_CheckRunSpace(*m_exchange, 3, [&](int result) { space = result; });
    });
    const QByteArray stray = QByteArray::fromHex("0102030405060708");
    // The late reply is built as a correctly framed reply report with 74 zero data bytes, so the
    // only reason to drop it is its timing.
    const QByteArray late = QByteArray(1, char(kReplyReportByte))
        + fwtest::referenceFrame(0, 0, 0, 0, QByteArray(2 + 72, '\0'));
    int context = 0;
    // Both injections are scheduled on the same context object, 0.1 s and 0.6 s after start.
    m_runLoop->after(0.1, &context, [&] {
        m_exchange->commReplyCallback(
            std::span(reinterpret_cast<const std::uint8_t *>(stray.constData()), size_t(stray.size())));
    });
    m_runLoop->after(0.6, &context, [&] {
        m_exchange->commReplyCallback(
            std::span(reinterpret_cast<const std::uint8_t *>(late.constData()), size_t(late.size())));
    });
    QVERIFY(fwtest::runUntil(*m_runLoop, [&] { return space != -1; }));
    QVERIFY(versionFailed);
    // A result of 1 shows the run-space query took the device's own reply and not the injected
    // one.
    QCOMPARE(space, 1);
    QVERIFY(m_log->warnings().contains(store::devKeyFor(store::Model::KalverinS)
        + QStringLiteral(": cannot take reply: it came after its request's deadline")));
}

void TestDeviceExchange::absentInterface_data()
{
    // Numbers 1 and 2 are interfaces the simulated device leaves unbound; 0 and 4 are further
    // numbers that fail the same way.
    QTest::addColumn<int>("number");
    QTest::newRow("report interface unbound") << 1;
    QTest::newRow("0xFF0B unbound") << 2;
    QTest::newRow("number 0") << 0;
    QTest::newRow("number 4") << 4;
}

void TestDeviceExchange::absentInterface()
{
    QFETCH(int, number);
    // The command fails at once: no time passes, no request is recorded, and it logs code 8 as a
    // missing reply does.
    QCOMPARE(reserveFlash(*m_runLoop, *m_exchange, number), -1);
    QCOMPARE(m_runLoop->now(), 0.0);
    QVERIFY(m_device->requests().empty());
    QCOMPARE(m_log->lines("ov.stdout"), QStringList{QStringLiteral("Tll_IapCmd_CheckReserveFlashSpace RspErrCode: 8")});
}

void TestDeviceExchange::exchangesAreQueued()
{
    // Twelve commands asked for at once go out one after another, each once
    // the reply to the one before has come.
    m_device->answerDelay = 0.01;
    std::vector<int> results;
    for (int i = 0; i < 12; ++i)
        Tll_IapCmd_CheckRunSpace(*m_exchange, 3, [&](int space) { results.push_back(space); });
    QVERIFY(fwtest::runUntil(*m_runLoop, [&] { return results.size() == 12; }));
    QCOMPARE(results, std::vector<int>(12, 1));
    QCOMPARE(m_device->requests().size(), size_t(12));
    QVERIFY(!m_device->sawOverlap());
    // The twelfth request goes out at 11 × 0.01 = 0.11 s. Each request is sent the moment the
    // previous reply lands, with no settling gap after a reply.
    QVERIFY(qAbs(m_device->requestTimes().back() - 0.11) < 1e-9);
}

void TestDeviceExchange::requestsOfAGoneRequesterAreWithdrawn()
{
    // A window asks twice while another request is on the wire, then
    // closes: the one on the wire runs to its end, the window's two never
    // go out; what is asked after them does.
    m_device->answerDelay = 0.01;
    std::vector<int> results;
    // This one goes out at once and is on the wire while the next three are queued.
    Tll_IapCmd_CheckRunSpace(*m_exchange, 3, [&](int space) { results.push_back(space); });
    auto window = std::make_shared<bool>(true);
    {
        // Requests made while requester is in scope are tied to window; the one after the braces
        // is not.
        const DeviceExchange::Requester requester(*m_exchange, window);
        for (int i = 0; i < 2; ++i)
            Tll_IapCmd_CheckRunSpace(*m_exchange, 3, [&](int space) { results.push_back(10 + space); });
    }
    Tll_IapCmd_CheckRunSpace(*m_exchange, 3, [&](int space) { results.push_back(20 + space); });
    // Three are queued: the window's two and the one after; the request on the wire is not
    // counted.
    QCOMPARE(m_exchange->queued(), 3);
    *window = false;
    QVERIFY(fwtest::runUntil(*m_runLoop, [&] { return results.size() == 2; }));
    // The extra second shows the window's withdrawn callbacks never run later either, so no 10 +
    // space value ever appears.
    m_runLoop->advance(1);
    QCOMPARE(results, (std::vector<int>{ 1, 21 }));
    QCOMPARE(m_device->requests().size(), size_t(2));
}

void TestDeviceExchange::sequenceIsSharedByDevices()
{
    // This second exchange, for the Tevra M, is never attached to the simulated device.
    auto other = DeviceExchange::create(*m_runLoop, store::devKeyFor(store::Model::TevraM));
    checkRunSpace(*m_runLoop, *m_exchange);
    // The other device has no interface: its frame is built, not sent.
    checkRunSpace(*m_runLoop, *other);
    checkRunSpace(*m_runLoop, *m_exchange);
    const auto &requests = m_device->requests();
    QCOMPARE(requests.size(), size_t(2));
    // The unattached exchange's query still uses up one sequence number, so the attached device
    // sees numbers two apart. The quint16 cast keeps the difference right across a wraparound.
    QCOMPARE(quint16(requests[1].sequence - requests[0].sequence), quint16(2));
}

QTEST_GUILESS_MAIN(TestDeviceExchange)
#include "tst_deviceexchange.moc"
