/*
 * Unit tests for the firmware-file helpers: reading a firmware file name into product model, CPU,
 * pen, hardware-version range and software version; pulling hex and float numbers out of text;
 * reading capability codes from product names; judging a file name against a simulated device; and
 * checking the header and body of firmware images built by the test support helpers. Each check is
 * data-driven: a _data slot declares columns and rows, and the slot of the same name fetches them
 * and compares the helper's result. init makes any logged warning fail the running test.
 */
#include <QTest>

#include "firmware/firmwarefile.h"
#include "store/diainfo.h"
#include "store/ovmodels.h"
#include "support_firmwarefiles.h"

using namespace firmware;

// Registers the verdict enum so it can be a QTest data column in nameChecks_data and
// fileChecks_data.
Q_DECLARE_METATYPE(firmware::FirmwareVerdict)

class TestFirmwareFile : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function; because the pattern matches any text, every warning fails
    // the current row, so a helper that warns on bad input is caught even when its return value is
    // right.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void parseBin_data();
    void parseBin();
    void numberWithHexString_data();
    void numberWithHexString();
    void checkProductName_data();
    void checkProductName();
    void floatValue_data();
    void floatValue();
    void nameChecks_data();
    void nameChecks();
    void fileChecks_data();
    void fileChecks();
    void header();
};

void TestFirmwareFile::parseBin_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QStringList>("fields"); // PM, CPU, Pen, HV, maxHV ("<none>"), SV
    // Sentinel for a missing highest hardware version, so a null bin_maxHV can be told apart from
    // an empty one (see the "empty brackets" row, where it is "" rather than null).
    const QString none = QStringLiteral("<none>");
    // The name is split on '-' into at least five pieces; inside HV[...] a '^' separates the
    // lowest version from the highest.
    QTest::newRow("range") << QStringLiteral("M482PlusV2-CP1-Q52-HV[1.00^1.20]-SV[1.15].bin") << true
                           << QStringList{"M482PlusV2", "CP1", "Q52", "1.00", "1.20", "1.15"};
    // Only the final path component is split, so the folders before it do not add pieces.
    QTest::newRow("lowest only, in a folder")
        << QStringLiteral("/home/u/Downloads/HV526-CP3-Q61-HV[1.00]-SV[2.01].bin") << true
        << QStringList{"HV526", "CP3", "Q61", "1.00", none, "2.01"};
    // The suffix test accepts "bin" with no dot before it.
    QTest::newRow("no dot before bin") << QStringLiteral("HV526-CP3-Q61-HV[1.00]-SV[2.01]bin") << true
                                       << QStringList{"HV526", "CP3", "Q61", "1.00", none, "2.01"};
    // With more than two versions, only the first and the last are kept; here 1.10 is dropped.
    QTest::newRow("three versions: first and last") << QStringLiteral("A-B-C-HV[1.00^1.10^1.20]-SV[1].bin") << true
                                                    << QStringList{"A", "B", "C", "1.00", "1.20", "1"};
    // Pieces after the fifth are ignored.
    QTest::newRow("pieces beyond the fifth") << QStringLiteral("A-B-C-HV[1]-SV[2]-extra-x.bin") << true
                                             << QStringList{"A", "B", "C", "1", none, "2"};
    // "HV[^]" yields an empty lowest and an empty (not null) highest, and "SV[]" an empty software
    // version; all still count as parsed.
    QTest::newRow("empty brackets") << QStringLiteral("A-B-C-HV[^]-SV[].bin") << true
                                    << QStringList{"A", "B", "C", "", "", ""};
    // The extension match is case-sensitive.
    QTest::newRow("upper-case BIN") << QStringLiteral("A-B-C-HV[1]-SV[2].BIN") << false << QStringList();
    QTest::newRow("four pieces") << QStringLiteral("A-B-HV[1]-SV[2].bin") << false << QStringList();
    QTest::newRow("no bracket in piece 3") << QStringLiteral("A-B-C-HV1.00-SV[2].bin") << false << QStringList();
    QTest::newRow("no bracket in piece 4") << QStringLiteral("A-B-C-HV[1.00]-SV2.bin") << false << QStringList();
    // Dashes in a folder name do not count as pieces, because only "x.bin" is split.
    QTest::newRow("pieces only in the folder") << QStringLiteral("/a-b-c-HV[1]-SV[2]/x.bin") << false
                                               << QStringList();
    QTest::newRow("empty") << QString() << false << QStringList();
}

void TestFirmwareFile::parseBin()
{
    QFETCH(QString, path);
    QFETCH(bool, parsed);
    QFETCH(QStringList, fields);
    const auto name = firmware::parseBin(path);
    QCOMPARE(name.has_value(), parsed);
    // Rows that fail to parse carry an empty list, so indexing fields here would go out of range.
    if (!name)
        return;
    QCOMPARE(name->bin_PM, fields[0]);
    QCOMPARE(name->bin_CPU, fields[1]);
    QCOMPARE(name->bin_Pen, fields[2]);
    QCOMPARE(name->bin_HV, fields[3]);
    // Null and empty differ: the sentinel requires a null string, and any other expected value,
    // even "", goes through QCOMPARE.
    if (fields[4] == QLatin1String("<none>"))
        QVERIFY(name->bin_maxHV.isNull());
    else
        QCOMPARE(name->bin_maxHV, fields[4]);
    QCOMPARE(name->bin_SV, fields[5]);
}

void TestFirmwareFile::numberWithHexString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("value");
    // Hex digits are read in base 16 with no prefix needed.
    QTest::newRow("F3") << QStringLiteral("F3") << quint32(0xF3);
    // Leading space is skipped and reading stops at the first character that is not a hex digit,
    // so " pen" is ignored.
    QTest::newRow("lower case, trailing text") << QStringLiteral(" f7 pen") << quint32(0xF7);
    QTest::newRow("0x prefix") << QStringLiteral("0xF1") << quint32(0xF1);
    // Text with no leading hex digit gives 0, as does a null string.
    QTest::newRow("no number") << QStringLiteral("pro") << quint32(0);
    QTest::newRow("empty") << QString() << quint32(0);
    // Ten hex digits exceed 32 bits; the result saturates at 0xFFFFFFFF instead of wrapping.
    QTest::newRow("overflow") << QStringLiteral("FFFFFFFFFF") << quint32(0xFFFFFFFF);
}

void TestFirmwareFile::numberWithHexString()
{
    QFETCH(QString, text);
    QFETCH(quint32, value);
    QCOMPARE(firmware::numberWithHexString(text), value);
}

void TestFirmwareFile::checkProductName_data()
{
    QTest::addColumn<QString>("pName");
    QTest::addColumn<QString>("expected"); // flags: f = hasFx, r = refuses, c, h, p
    QTest::newRow("no parentheses") << QStringLiteral("Kalverin S") << QString();
    // The rows show the code's bits: 1 asks for the CPU check, 2 for the hardware version, 4 for
    // the pen kind, so F3 = 1 + 2 gives "fch" and F7 gives all three.
    QTest::newRow("F1") << QStringLiteral("Tevra N7(F1)") << QStringLiteral("fc");
    QTest::newRow("F2") << QStringLiteral("Tevra N7(F2)") << QStringLiteral("fh");
    QTest::newRow("F3") << QStringLiteral("Tevra N7(F3)") << QStringLiteral("fch");
    QTest::newRow("F4") << QStringLiteral("Tevra N7(F4)") << QStringLiteral("fp");
    QTest::newRow("F5") << QStringLiteral("Tevra N7(F5)") << QStringLiteral("fcp");
    QTest::newRow("F6") << QStringLiteral("Tevra N7(F6)") << QStringLiteral("fhp");
    QTest::newRow("f7 lower case") << QStringLiteral("Tevra N7(f7)") << QStringLiteral("fchp");
    // F8 and F0 set none of the three low bits, so they are codes with no checks.
    QTest::newRow("F8: code without checks") << QStringLiteral("Tevra N7(F8)") << QStringLiteral("f");
    QTest::newRow("F0") << QStringLiteral("Tevra N7(F0)") << QStringLiteral("f");
    // Only the first parenthesised group is read.
    QTest::newRow("first parentheses count") << QStringLiteral("Tevra(F4) (F1)") << QStringLiteral("fp");
    // A group that holds no F code refuses every file and does not set hasFx.
    QTest::newRow("no code inside") << QStringLiteral("Tevra N7(Pro)") << QStringLiteral("r");
    QTest::newRow("empty parentheses") << QStringLiteral("Tevra N7()") << QStringLiteral("r");
    // A missing closing parenthesis still lets the code be read.
    QTest::newRow("only an opening one") << QStringLiteral("Tevra N7(F3") << QStringLiteral("fch");
}

void TestFirmwareFile::checkProductName()
{
    QFETCH(QString, pName);
    QFETCH(QString, expected);
    const ProductCapability capability = firmware::checkProductName(pName);
    QString flags;
    // Flags are appended in a fixed order (f, r, c, h, p) so that the expected strings compare
    // exactly.
    if (capability.hasFx)
        flags += QLatin1Char('f');
    if (capability.refusesAll)
        flags += QLatin1Char('r');
    if (capability.supportCheckCPU)
        flags += QLatin1Char('c');
    if (capability.supportCheckHardwareVersion)
        flags += QLatin1Char('h');
    if (capability.supportCheckPenKind)
        flags += QLatin1Char('p');
    QCOMPARE(flags, expected);
}

void TestFirmwareFile::floatValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("value");
    // Only the leading numeric part is read: "1.x" gives 1.0 and text with no number gives 0.
    QTest::newRow("1.20") << QStringLiteral("1.20") << 1.2f;
    QTest::newRow("leading space, trailing text") << QStringLiteral(" 1.5abc") << 1.5f;
    QTest::newRow("1.x") << QStringLiteral("1.x") << 1.0f;
    QTest::newRow("not a number") << QStringLiteral("abc") << 0.0f;
    QTest::newRow("none") << QString() << 0.0f;
}

void TestFirmwareFile::floatValue()
{
    QFETCH(QString, text);
    QFETCH(float, value);
    QCOMPARE(firmware::floatValue(text), value);
}

void TestFirmwareFile::nameChecks_data()
{
    // The model is kept as an int in the data table and turned back into store::Model in
    // nameChecks.
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("pName");
    // The device's hardware version text, compared with the file's HV range when the capability
    // code asks for it.
    QTest::addColumn<QString>("cchd");
    // CPU and pen codes from the device's CPU query; 0 names no CPU.
    QTest::addColumn<int>("cpu");
    QTest::addColumn<int>("pen");
    QTest::addColumn<QString>("file");
    QTest::addColumn<FirmwareVerdict>("verdict");
    const int m482 = int(store::Model::M482PlusV2);
    const QString plain = QStringLiteral("M482 Plus V2");
    const QString f3 = QStringLiteral("M482 Plus V2(F3)");
    const QString f2 = QStringLiteral("M482 Plus V2(F2)");
    const QString f4 = QStringLiteral("M482 Plus V2(F4)");
    using V = FirmwareVerdict;
    // No capability code: model and "CP1".
    QTest::newRow("plain: CP1 passes") << m482 << plain << "1.00" << 0 << 0
                                       << "M482PlusV2-CP1-Q52-HV[9.00]-SV[1.15].bin" << V::Passed;
    // The CPU piece is compared without regard to case.
    QTest::newRow("plain: cp1 in any case") << m482 << plain << "1.00" << 0 << 0
                                            << "M482PlusV2-cp1-Q52-HV[1.00]-SV[1.15].bin" << V::Passed;
    // Without a code, any CPU piece other than CP1 gives NotCP1, whatever the device's CPU is.
    QTest::newRow("plain: CP2 refused") << m482 << plain << "1.00" << 2 << 0
                                        << "M482PlusV2-CP2-Q52-HV[1.00]-SV[1.15].bin" << V::NotCP1;
    QTest::newRow("other model") << m482 << plain << "1.00" << 0 << 0
                                 << "M517V2-CP1-Q52-HV[1.00]-SV[1.15].bin" << V::ProductModelMismatch;
    // The model piece, unlike the CPU piece, must match cur_PM in its case as well.
    QTest::newRow("model code is case-sensitive") << m482 << plain << "1.00" << 0 << 0
                                                  << "m482plusv2-CP1-Q52-HV[1.00]-SV[1.15].bin"
                                                  << V::ProductModelMismatch;
    // Models that have no model code reject every file, even one whose first piece is empty.
    QTest::newRow("M517 V1 has no model code") << int(store::Model::M517V1) << "M517 V1" << "1.00" << 0 << 0
                                               << "-CP1-Q52-HV[1.00]-SV[1.15].bin" << V::ProductModelMismatch;
    QTest::newRow("Sorvi 22 has no model code") << int(store::Model::Sorvi22) << "Sorvi 22" << "1.00" << 0 << 0
                                                << "Sorvi22-CP1-Q52-HV[1.00]-SV[1.15].bin"
                                                << V::ProductModelMismatch;
    // Two pieces are too few to parse.
    QTest::newRow("unparsable") << m482 << plain << "1.00" << 0 << 0 << "M482PlusV2-CP1.bin" << V::NameUnparsable;
    // A parenthesised text that is not an F code refuses a file that would otherwise pass.
    QTest::newRow("parenthesised non-code refuses") << m482 << "M482 Plus V2(Pro)" << "1.00" << 0 << 0
                                                    << "M482PlusV2-CP1-Q52-HV[1.00]-SV[1.15].bin"
                                                    << V::ProductNameRefused;
    // F3: CPU and hardware version.
    QTest::newRow("F3: 1.10 within 1.00..1.20") << m482 << f3 << "1.10" << 1 << 0
                                                << "M482PlusV2-cp1-Q99-HV[1.00^1.20]-SV[1.15].bin" << V::Passed;
    QTest::newRow("F3: 1.30 above the highest") << m482 << f3 << "1.30" << 1 << 0
                                                << "M482PlusV2-CP1-Q52-HV[1.00^1.20]-SV[1.15].bin"
                                                << V::HardwareVersionMismatch;
    QTest::newRow("F3: 0.90 below the lowest") << m482 << f3 << "0.90" << 1 << 0
                                               << "M482PlusV2-CP1-Q52-HV[1.00]-SV[1.15].bin"
                                               << V::HardwareVersionMismatch;
    // The device's CPU code is shown as CP followed by code + 1, so code 6 matches "CP7" and not
    // "CP6".
    QTest::newRow("F3: code 6 is CP7") << m482 << f3 << "1.10" << 6 << 0
                                       << "M482PlusV2-CP7-Q52-HV[1.00]-SV[1.15].bin" << V::Passed;
    QTest::newRow("F3: other CPU") << m482 << f3 << "1.10" << 6 << 0
                                   << "M482PlusV2-CP6-Q52-HV[1.00]-SV[1.15].bin" << V::CpuMismatch;
    // CPU code 0 matches no CP piece, not even CP1.
    QTest::newRow("F3: CPU code names none") << m482 << f3 << "1.10" << 0 << 0
                                             << "M482PlusV2-CP1-Q52-HV[1.00]-SV[1.15].bin" << V::CpuMismatch;
    // F2: hardware version only.
    QTest::newRow("F2: x is refused") << m482 << f2 << "5.00" << 0 << 0
                                      << "M482PlusV2-CP9-Q52-HV[1.x]-SV[1.15].bin" << V::HardwareVersionMismatch;
    // A device with no hardware version fails even a range that starts at 0.00.
    QTest::newRow("F2: unknown version, range from 0") << m482 << f2 << QString() << 0 << 0
                                                       << "M482PlusV2-CP9-Q52-HV[0.00^1.20]-SV[1.15].bin"
                                                       << V::HardwareVersionMismatch;
    // A highest version that is not a number sets no upper limit, so 5.00 passes.
    QTest::newRow("F2: non-numeric highest, no limit") << m482 << f2 << "5.00" << 0 << 0
                                                       << "M482PlusV2-CP9-Q52-HV[1.00^abc]-SV[1.15].bin"
                                                       << V::Passed;
    // F4: pen kind (M482 Plus V2: pen 2 is Q52E, pen 1 Q61).
    QTest::newRow("F4: pen matches") << m482 << f4 << "1.00" << 0 << 2
                                     << "M482PlusV2-CP9-q52e-HV[9]-SV[1.15].bin" << V::Passed;
    QTest::newRow("F4: other pen") << m482 << f4 << "1.00" << 0 << 1
                                   << "M482PlusV2-CP9-Q52E-HV[9]-SV[1.15].bin" << V::PenKindMismatch;
    // F8: a code with no checks, and no "CP1" rule either.
    QTest::newRow("F8: model only") << m482 << "M482 Plus V2(F8)" << "1.00" << 0 << 0
                                    << "M482PlusV2-CP9-Q1-HV[9]-SV[1].bin" << V::Passed;
}

void TestFirmwareFile::nameChecks()
{
    QFETCH(int, model);
    QFETCH(QString, pName);
    QFETCH(QString, cchd);
    QFETCH(int, cpu);
    QFETCH(int, pen);
    QFETCH(QString, file);
    QFETCH(FirmwareVerdict, verdict);
    FirmwareDevice device;
    device.pName = pName;
    // cur_PM comes from the model's device key, the same way the driver derives it.
    device.cur_PM = store::productModelWithDevkey(store::devKeyFor(store::Model(model)));
    device.cchd = cchd;
    device.cpuInfo = CpuInfo{quint16(cpu), quint16(pen), 0};
    QCOMPARE(checkFirmwareName(file, device), verdict);
}

void TestFirmwareFile::fileChecks_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<FirmwareVerdict>("verdict");
    QTest::addColumn<QString>("logLine");
    using V = FirmwareVerdict;
    using fwtest::makeFirmware;
    using fwtest::patternBody;
    // The rows tie the body length to the number of 1024-byte records derived from the size field;
    // 1025 bytes pass for size 1024 and 1125 for size 1500.
    QTest::newRow("one record") << makeFirmware(patternBody(1025), 1024) << V::Passed << QString();
    QTest::newRow("short last record") << makeFirmware(patternBody(1025 + 100), 1500) << V::Passed << QString();
    QTest::newRow("size 0, no body") << makeFirmware(QByteArray(), 0) << V::Passed << QString();

    // Pins the check bytes that makeFirmware stores at offsets 8 and 10 for a known one-byte body,
    // so a change in the helper shows up here.
    QByteArray sum12 = makeFirmware(QByteArray(1, '\x12'), 1);
    QCOMPARE(quint8(sum12[8]), quint8(0x47));
    QCOMPARE(quint8(sum12[10]), quint8(0xB8));
    QTest::newRow("body summing to 0x12") << sum12 << V::Passed << QString();

    QByteArray badA = makeFirmware(patternBody(1025), 1024);
    // Flipping one bit of byte 8 fails only the first check, and the verdict has its own log line.
    badA[8] = char(badA[8] ^ 1);
    QTest::newRow("check A") << badA << V::Xor55Mismatch << QStringLiteral("CheckFw_Xor55: 0");
    QByteArray badB = makeFirmware(patternBody(1025), 1024);
    badB[10] = char(badB[10] ^ 1);
    QTest::newRow("check B") << badB << V::XorAAMismatch << QStringLiteral("CheckFw_XorAA: 0");
    QByteArray swapped = makeFirmware(patternBody(1025), 1024);
    // Swapping the two CRC bytes must change the file, which the next line asserts; a CRC stored
    // in the other byte order is rejected.
    std::swap(swapped[12], swapped[13]);
    QVERIFY(swapped[12] != swapped[13]);
    QTest::newRow("CRC stored high byte first") << swapped << V::Crc16Mismatch << QStringLiteral("CheckFw_Crc16: 0");
    QByteArray changed = makeFirmware(patternBody(1025), 1024);
    changed[100] = char(changed[100] + 1);
    changed[101] = char(changed[101] - 1); // the same sum, another CRC
    QTest::newRow("body changed, sum kept") << changed << V::Crc16Mismatch << QStringLiteral("CheckFw_Crc16: 0");

    // 25 bytes, one short of the header that parseFirmwareHeader needs.
    QTest::newRow("shorter than the header") << QByteArray(25, '\0') << V::FileTooShort << QString();
    // Size 2048 calls for two records but the body fills only one.
    QTest::newRow("size asks for more records") << makeFirmware(patternBody(1025), 2048) << V::SizeMismatch
                                                << QString();
    QTest::newRow("body beyond the records") << makeFirmware(patternBody(1026), 1024) << V::SizeMismatch
                                             << QString();
    // A size of 0 allows no body at all.
    QTest::newRow("size 0 with a body") << makeFirmware(patternBody(10), 0) << V::SizeMismatch << QString();
    // 0xFFFFFFFF gives 4194304 records; the rounding must not overflow into a small count that
    // happens to match.
    QTest::newRow("size field of 4 GiB") << makeFirmware(patternBody(1025), 0xFFFFFFFF) << V::SizeMismatch
                                         << QString();
    // 512 records would fit the size field, but not the transfer's reach.
    QTest::newRow("larger than the transfer can send")
        << makeFirmware(patternBody(int(kMaxFirmwareFileLength) - 26 + 1), 512 * 1024) << V::FileTooLarge
        << QString();
    // A file exactly at the limit passes, so the limit is inclusive.
    QTest::newRow("largest file the transfer sends")
        << makeFirmware(patternBody(int(kMaxFirmwareFileLength) - 26), 512 * 1024) << V::Passed << QString();
}

void TestFirmwareFile::fileChecks()
{
    QFETCH(QByteArray, file);
    QFETCH(FirmwareVerdict, verdict);
    QFETCH(QString, logLine);
    QCOMPARE(ciphertextAlgoCheckFw(file), verdict);
    // Verdicts with no log line give an empty string.
    QCOMPARE(checkLogLine(verdict), logLine);
    // A verdict has a reason text exactly when it is not Passed.
    QCOMPARE(verdictReason(verdict).isEmpty(), verdict == FirmwareVerdict::Passed);
}

void TestFirmwareFile::header()
{
    // The size, file tag and CRC are written explicitly so that each field can be read back and
    // compared.
    const QByteArray file = fwtest::makeFirmware(fwtest::patternBody(5), 0x00012345, 0xBEEF, 0x89ABCDEF);
    const auto header = parseFirmwareHeader(file);
    QVERIFY(header);
    QCOMPARE(header->fileTag, quint16(0xBEEF));
    QCOMPARE(header->size, quint32(0x00012345));
    QCOMPARE(header->crc, quint32(0x89ABCDEF));
    // 25 bytes are too short for the header, so no header is returned.
    QCOMPARE(parseFirmwareHeader(file.left(25)), std::nullopt);
    QCOMPARE(recordCount(0), quint32(0));
    QCOMPARE(recordCount(1024), quint32(1));
    QCOMPARE(recordCount(1025), quint32(2));
    // Record counts round up in units of 1024: 1025 needs 2, and 4294967295 / 1024 rounds up to
    // 4194304 without overflow.
    QCOMPARE(recordCount(0xFFFFFFFF), quint32(4194304));
}

// Runs with a non-GUI application; these helpers need no widgets.
QTEST_GUILESS_MAIN(TestFirmwareFile)
#include "tst_firmwarefile.moc"
