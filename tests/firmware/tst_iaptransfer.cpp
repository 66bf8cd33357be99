/*
 * Runs the IAP firmware upgrade against a simulated HID device and checks everything it produces.
 * Each test builds a firmware file, and upgrade() runs Tll_IapUpgrade to its completion callback
 * on the simulated run loop, returning 1 on success and 0 on failure. The test then compares the
 * command words and payloads the device recorded, the progress notifications gathered through
 * describe(), and the lines written to the captured log. init() builds fresh objects for every
 * test, and cleanup() drains pending work before destroying them in dependency order.
 */
#include <QTest>

#include "firmware/devcmd.h"
#include "firmware/deviceexchange.h"
#include "firmware/firmwarefile.h"
#include "firmware/iaptransfer.h"
#include "platform/notificationcenter.h"
#include "store/ovmodels.h"
#include "store/ovpublicdefine.h"
#include "support_firmwaredevice.h"
#include "support_firmwarefiles.h"

using namespace firmware;
using namespace std::chrono_literals;
using fwtest::await;

namespace {

// One progress notice as "index, indm, pres", with its value types checked.
QString describe(const platform::Notification &notice)
{
    const QVariant index = notice.userInfo.value(QStringLiteral("index"));
    const QVariant indm = notice.userInfo.value(QStringLiteral("indm"));
    const QVariant pres = notice.userInfo.value(QStringLiteral("pres"));
    // Anything other than exactly index, indm and pres with these exact types and no sender object
    // shows up as "malformed", so a wrong type fails the string comparison instead of being
    // converted.
    if (index.typeId() != QMetaType::LongLong || indm.typeId() != QMetaType::Bool
        || pres.typeId() != QMetaType::Double || !notice.object.isNull() || notice.userInfo.size() != 3)
        return QStringLiteral("malformed");
    // Doubles print without trailing zeros, so a 50% notice reads "3 d 50".
    return QStringLiteral("%1 %2 %3").arg(index.toLongLong()).arg(indm.toBool() ? "i" : "d").arg(pres.toDouble());
}

// The record payload a device must receive, built from the body here.
QByteArray expectedRecord(const QByteArray &body, int index, int count, quint16 tag)
{
    QByteArray record;
    // The first byte flags the last record: with count 3, index 2 gives 1 and indexes 0 and 1 give
    // 0.
    record.append(char(index == count - 1 ? 1 : 0));
    record.append(char(tag >> 8)).append(char(tag & 0xFF));
    record.append(char(index >> 8)).append(char(index & 0xFF));
    // 0x04 0x01 equals 1025, the slice length, high byte first, like the tag and index before it.
    record.append(char(0x04)).append(char(0x01));
    QByteArray bytes = body.mid(index * 1025, 1025);
    // A short final slice is padded to 1025 bytes with 0xFF: for a 2550-byte body, index 2 takes
    // 500 body bytes and 525 padding bytes.
    bytes.append(QByteArray(1025 - bytes.size(), char(0xFF)));
    return record + bytes;
}

} // namespace

// Each slot is a test; the slots ending in _data supply rows, and init and cleanup run around
// every row.
class TestIapTransfer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void completeTransfer_data();
    void completeTransfer();
    void alreadyInBootProgram();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void deviceFailures_data();
    void deviceFailures();
    void fileRecords();

private:
    int upgrade(const QByteArray &file);

    std::unique_ptr<platform::sim::SimRunLoop> m_runLoop;
    std::unique_ptr<platform::sim::SimHidSystem> m_hid;
    std::unique_ptr<fwtest::SimFirmwareDevice> m_device;
    std::shared_ptr<DeviceExchange> m_exchange;
    std::unique_ptr<platform::NotificationCenter> m_local;
    std::unique_ptr<fwtest::LogCapture> m_log;
    // One describe() string per notice, in arrival order.
    QStringList m_notices;
};

void TestIapTransfer::init()
{
    // Created first and destroyed last, so it spans the lifetime of every other object.
    m_log = std::make_unique<fwtest::LogCapture>();
    m_runLoop = std::make_unique<platform::sim::SimRunLoop>();
    m_hid = std::make_unique<platform::sim::SimHidSystem>();
    m_device = std::make_unique<fwtest::SimFirmwareDevice>(*m_hid, *m_runLoop);
    m_exchange = DeviceExchange::create(*m_runLoop, store::devKeyFor(store::Model::TevraN7));
    // Attaching lets the device answer this exchange; the tests read back what it received through
    // commandWords() and requests().
    m_device->attach(*m_exchange);
    m_local = std::make_unique<platform::NotificationCenter>();
    // Cleared here because init runs again before every data row, and each row must start with no
    // notices.
    m_notices.clear();
    m_local->observe(store::OVIAPNotification, this,
                     [this](const platform::Notification &notice) { m_notices << describe(notice); });
}

void TestIapTransfer::cleanup()
{
    // The exchange is cleaned up and the run loop drained before anything is destroyed, so queued
    // callbacks still find the device and exchange alive. The resets then go from the exchange,
    // which the device is attached to, down to the run loop that both use.
    m_exchange->cleanup();
    m_runLoop->drain();
    m_exchange.reset();
    m_device.reset();
    m_hid.reset();
    m_runLoop.reset();
    m_local.reset();
    m_log.reset();
}

int TestIapTransfer::upgrade(const QByteArray &file)
{
    // The environment refers to the fixture's run loop and notification center, so progress
    // notices reach the observer set in init.
    const IapEnvironment environment{*m_runLoop, *m_local};
    // await keeps the run loop turning until Tll_IapUpgrade calls done, and returns the value
    // handed to done.
    return await<int>(*m_runLoop,
                      [&](auto done) { Tll_IapUpgrade(m_exchange, kInterface0C, file, environment, done); });
}

void TestIapTransfer::completeTransfer_data()
{
    QTest::addColumn<int>("size");
    // size is the firmware size written in the header, bodyLength the bytes that follow it, and
    // percents the logged progress percentages, one per record, so their count is the record
    // count.
    QTest::addColumn<int>("bodyLength");
    QTest::addColumn<QStringList>("percents");
    QTest::newRow("1024 bytes: one record") << 1024 << 1025 << QStringList{"100.00"};
    QTest::newRow("1025 bytes: two records") << 1025 << 2050 << QStringList{"  0.00", "100.00"};
    // 3000 bytes need three records; the last holds the remaining 500 body bytes padded with 0xFF,
    // and the percentages step 0, 50, 100.
    QTest::newRow("short last record padded") << 3000 << 2 * 1025 + 500 << QStringList{"  0.00", " 50.00", "100.00"};
    // With size 0, nothing is sent after the parameters and no progress line is logged.
    QTest::newRow("size 0: no records") << 0 << 0 << QStringList();
}

void TestIapTransfer::completeTransfer()
{
    QFETCH(int, size);
    QFETCH(int, bodyLength);
    QFETCH(QStringList, percents);
    const quint16 tag = 0xA1B2;
    const QByteArray body = fwtest::patternBody(bodyLength);
    // 0xCAFEF00D is the header checksum; it reappears in the parameter payload and, in decimal, in
    // the log.
    QCOMPARE(upgrade(fwtest::makeFirmware(body, quint32(size), tag, 0xCAFEF00D)), 1);

    const int count = percents.size();
    // The first four commands come in this order, then one 0x0104 record command per record.
    std::vector<quint16> words{0x0101, 0x0102, 0x0103, 0x0105};
    words.insert(words.end(), size_t(count), 0x0104);
    QCOMPARE(m_device->commandWords(), words);
    const auto requests = m_device->requests();
    // requests[1] is the 0x0102 request, which carries a single zero byte.
    QCOMPARE(requests[1].payload, QByteArray(1, '\0'));
    QByteArray para;
    // The 0x0105 parameters are the size and the checksum, each as four bytes, high byte first.
    for (const quint32 value : {quint32(size), quint32(0xCAFEF00D)})
        para.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
    QCOMPARE(requests[3].payload, para);
    for (int i = 0; i < count; ++i) {
        // Record i is request 4 + i and must match the header and padded slice that expectedRecord
        // builds.
        QCOMPARE(requests[size_t(4 + i)].payload, expectedRecord(body, i, count, tag));
        QVERIFY(requests[size_t(4 + i)].crcValid);
    }

    // The two opening notices precede the transfer; each record then adds one with its percentage,
    // which arg prints without decimals, so "  0.00" becomes "3 d 0".
    QStringList notices{QStringLiteral("2 i 0"), QStringLiteral("3 d 0")};
    QStringList lines{QStringLiteral("ModifyRunSpace To Boot: 1"), QStringLiteral("FlashSize: 65536"),
                      QStringLiteral("Firmware Crc：3405705229, Size：%1").arg(size)};
    for (int i = 0; i < count; ++i) {
        notices << QStringLiteral("3 d %1").arg(percents[i].trimmed().toDouble());
        // The end-of-file line is logged just before the last record's percentage line.
        if (i == count - 1)
            lines << QStringLiteral("传输版本文件结束");
        lines << QStringLiteral("IAP固件升级[%1%]").arg(percents[i]);
    }
    lines << QStringLiteral("已经完成IAP流程");
    QCOMPARE(m_notices, notices);
    QCOMPARE(m_log->lines("ov.stdout"), lines);
    QCOMPARE(m_log->warnings(), QStringList());
}

void TestIapTransfer::alreadyInBootProgram()
{
    // runSpace 0 has the device report that it already runs the boot program, so the upgrade skips
    // the 0x0102 switch and its log line.
    m_device->runSpace = 0;
    QCOMPARE(upgrade(fwtest::makeFirmware(fwtest::patternBody(1025), 1024)), 1);
    QCOMPARE(m_device->commandWords(), (std::vector<quint16>{0x0101, 0x0103, 0x0105, 0x0104}));
    QVERIFY(!m_log->lines("ov.stdout").join('\n').contains(QStringLiteral("ModifyRunSpace")));
}

void TestIapTransfer::refusedBeforeSending_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("why");
    const QByteArray good = fwtest::makeFirmware(fwtest::patternBody(1025), 1024);
    // 20 bytes end before the body, which starts at byte 26, as fileRecords shows.
    QTest::newRow("shorter than the header") << good.left(20) << QStringLiteral("the file is shorter than its header");
    QByteArray badSum = good;
    // Flipping byte 8 leaves the body as it was; the expected refusal is the sum mismatch.
    badSum[8] = char(badSum[8] ^ 0xFF);
    QTest::newRow("checksum changed since the check") << badSum
                                                      << QStringLiteral("the body sum does not match the header");
    QTest::newRow("size field beyond the body") << fwtest::makeFirmware(fwtest::patternBody(1025), 5000)
                                                << QStringLiteral("the size field does not match the body");
    // A body of kMaxFirmwareFileLength bytes plus the header exceeds the 524288-byte limit that
    // the reason names.
    QTest::newRow("too large") << fwtest::makeFirmware(fwtest::patternBody(int(kMaxFirmwareFileLength)),
        512 * 1024) << QStringLiteral("the file is too large: the transfer sends at most 524288 bytes");
}

void TestIapTransfer::refusedBeforeSending()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, why);
    QCOMPARE(upgrade(file), 0);
    // Refusals happen before the first request, so the device saw nothing and no progress notice
    // went out.
    QVERIFY(m_device->requests().empty());
    QVERIFY(m_notices.isEmpty());
    QCOMPARE(m_log->warnings(),
             QStringList{store::devKeyFor(store::Model::TevraN7) + QStringLiteral(": cannot send firmware file: ") + why});
    QCOMPARE(m_log->lines("ov.stdout"), QStringList());
}

void TestIapTransfer::deviceFailures_data()
{
    // failure picks the fault that deviceFailures sets on the device, notices lists every notice
    // expected, and lastLines is the expected tail of the log.
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<QStringList>("lastLines");
    QTest::newRow("run space unknown") << "space" << QStringList() << QStringList();
    QTest::newRow("switch refused") << "switch" << QStringList()
                                    << QStringList{"Tll_IapCmd_ModifyRunSpace RspErrCode: 1", "ModifyRunSpace To Boot: 0"};
    QTest::newRow("negative flash space") << "flash" << QStringList() << QStringList{"ModifyRunSpace To Boot: 1"};
    QTest::newRow("parameters refused") << "para" << QStringList{"2 i 0"}
                                        << QStringList{"Tll_IapCmd_TransmitVersionFilePara RspErrCode: 2"};
    // With three records, the first passes at 0% before the second is refused. The error line
    // counts records from 1, so it reads 2/3, and the completion line still follows.
    QTest::newRow("second record refused") << "record" << QStringList{"2 i 0", "3 d 0", "3 d 0"}
                                           << QStringList{"Tll_IapCmd_TransmitVersionFile RspErrCode: 3",
                                                          "传输本文件错误: 2/3", "已经完成IAP流程"};
    // With no reply to record commands, the first record already fails, logged as 1/3 with code 8.
    QTest::newRow("device silent on records") << "silent" << QStringList{"2 i 0", "3 d 0"}
                                              << QStringList{"Tll_IapCmd_TransmitVersionFile RspErrCode: 8",
                                                             "传输本文件错误: 1/3", "已经完成IAP流程"};
}

void TestIapTransfer::deviceFailures()
{
    QFETCH(QString, failure);
    QFETCH(QStringList, notices);
    QFETCH(QStringList, lastLines);
    // Each branch sets a single fault on the simulated device.
    if (failure == QLatin1String("space"))
        m_device->runSpaceByte = QByteArray(1, '\x07');
    else if (failure == QLatin1String("switch"))
        m_device->resultCodes[0x0102] = 1;
    else if (failure == QLatin1String("flash"))
        m_device->flashBytes = QByteArray::fromHex("00000080");
    else if (failure == QLatin1String("para"))
        m_device->resultCodes[0x0105] = 2;
    else if (failure == QLatin1String("record"))
        m_device->failRecordIndex = 1;
    else if (failure == QLatin1String("silent")) {
        m_device->silentFor[0x0104] = true;
    }
    // 3 * 1025 body bytes with a size of 3 * 1024 give three records, enough for a failure in the
    // middle.
    QCOMPARE(upgrade(fwtest::makeFirmware(fwtest::patternBody(3 * 1025), 3 * 1024)), 0);
    QCOMPARE(m_notices, notices);
    const QStringList lines = m_log->lines("ov.stdout");
    // Only the tail is compared, since the lines before the failure differ by row.
    QCOMPARE(lines.mid(lines.size() - lastLines.size()), lastLines);
    // Nothing follows the first failure.
    if (failure == QLatin1String("record"))
        QCOMPARE(m_device->commandWords().size(), size_t(4 + 2));
}

void TestIapTransfer::fileRecords()
{
    // A 1035-byte body leaves record 1 holding only the last 10 bytes, and the tag 0x0102
    // reappears in the record header.
    const QByteArray file = fwtest::makeFirmware(fwtest::patternBody(1025 + 10), 2048, 0x0102);
    // The second record: index 0x0001 and the tag, both high byte first.
    const auto second = Tll_IapReadFileRecord(file, 0x0102, RecordDescriptor{1, 1, 1025});
    QVERIFY(second);
    const QByteArray bytes(reinterpret_cast<const char *>(second->data()), int(second->size()));
    QCOMPARE(bytes.left(7), QByteArray::fromHex("01010200010401"));
    // Record 1's data starts at byte 26 + 1025 of the file, after the header and record 0.
    QCOMPARE(bytes.mid(7, 10), file.mid(26 + 1025, 10));
    // The remaining 1015 of the 1025 data bytes are 0xFF padding.
    QCOMPARE(bytes.mid(17), QByteArray(1015, char(0xFF)));
    // A record wholly beyond the bytes cannot be read.
    QCOMPARE(Tll_IapReadFileRecord(file, 0, RecordDescriptor{1, 2, 1025}), std::nullopt);

    // Only the first 524288 bytes count.
    const QByteArray large(int(kMaxFirmwareFileLength) + 3000, 'x');
    const int index = int((kMaxFirmwareFileLength - 26) / 1025); // the record the limit cuts
    const auto cut = Tll_IapReadFileRecord(large, 0, RecordDescriptor{0, quint16(index), 1025});
    QVERIFY(cut);
    // With the limit 524288, index is (524288 - 26) / 1025 = 511, and 524262 - 511 * 1025 = 487
    // 'x' bytes of record 511 lie inside the limit.
    const int inside = int(kMaxFirmwareFileLength) - 26 - index * 1025;
    QCOMPARE(int(std::count(cut->begin() + 7, cut->end(), std::uint8_t('x'))), inside);
    // Record 512 would start at byte 26 + 512 * 1025 = 524826, past the limit, so it is refused
    // although the buffer still has bytes there.
    QCOMPARE(Tll_IapReadFileRecord(large, 0, RecordDescriptor{0, quint16(index + 1), 1025}), std::nullopt);
}

// Builds a main on QCoreApplication, since these tests use no widgets.
QTEST_GUILESS_MAIN(TestIapTransfer)
#include "tst_iaptransfer.moc"
