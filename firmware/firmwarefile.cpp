/*
 * Checks a chosen firmware file before anything is sent, in two independent passes. The name pass
 * runs parseBin to split the file name into model, CPU, pen and version fields, and
 * checkProductName to turn the device's product name into capability flags. checkProductModel then
 * compares the two in a fixed order and stops at the first failure. The file pass runs
 * ciphertextAlgoCheckFw, which reads the 26-byte header and tests two 8-bit sums, a CRC-16/X-25,
 * the length limit and the size field against the body. Every result is a FirmwareVerdict, which
 * checkLogLine and verdictReason turn into text.
 */
#include "firmwarefile.h"

#include <QCryptographicHash>

#include <QRegularExpression>
#include <QStringList>

#include "firmware/crc16x25.h"
#include "store/diainfo.h"

namespace firmware {

namespace {

// The span points into the storage of `bytes` and is valid only while that array lives unchanged;
// a `from` at or past the end gives an empty span, so a file exactly as long as the header has an
// empty body.
std::span<const std::uint8_t> bytesOf(const QByteArray &bytes, qsizetype from = 0)
{
    // Also keeps `bytes.size() - from` from going negative and wrapping when cast to size_t.
    if (from >= bytes.size())
        return {};
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()) + from, size_t(bytes.size() - from)};
}

quint16 littleEndian16(const std::uint8_t *at)
{
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
    return quint16(at[0] | at[1] << 8);
}

quint32 littleEndian32(const std::uint8_t *at)
{
    return quint32(at[0]) | quint32(at[1]) << 8 | quint32(at[2]) << 16 | quint32(at[3]) << 24;
}

// Addition wraps modulo 256, so 0xFF followed by 0x02 sums to 0x01; an empty body sums to 0.
std::uint8_t sum8(std::span<const std::uint8_t> body)
{
    std::uint8_t sum = 0;
    for (const std::uint8_t byte : body)
        sum = std::uint8_t(sum + byte);
    return sum;
}

// Split at every "[" and "]", keeping empty parts: "HV[1.00]" gives
// "HV", "1.00", "".
QStringList splitAtBrackets(const QString &text)
{
    // Static, so the pattern is compiled once; it is a character class holding "[" and "]".
    static const QRegularExpression brackets(QStringLiteral("[\\[\\]]"));
    return text.split(brackets);
}

} // namespace

// Only the length is checked; no field value is tested here, and bytes 0 to 7, 9, 11, 14 and 15
// are never read.
std::optional<FirmwareHeader> parseFirmwareHeader(const QByteArray &file)
{
    if (file.size() < kFirmwareHeaderLength)
        return std::nullopt;
    const std::uint8_t *header = bytesOf(file).data();
    FirmwareHeader parsed;
    parsed.checkA = header[8];
    parsed.checkB = header[10];
    parsed.bodyCrc = littleEndian16(header + 12);
    parsed.fileTag = littleEndian16(header + 16);
    parsed.size = littleEndian32(header + 18);
    parsed.crc = littleEndian32(header + 22);
    return parsed;
}

// Shifting by 10 divides by 1024 and the 0x3FF mask is the remainder: 2048 gives 2, 2049 gives 3,
// 0 gives 0.
quint32 recordCount(quint32 firmwareSize)
{
    return (firmwareSize >> 10) + ((firmwareSize & 0x3FF) != 0 ? 1 : 0);
}

std::optional<FirmwareName> parseBin(const QString &binstr)
{
    const QString fileName = binstr.section(QLatin1Char('/'), -1);
    // The test is case-sensitive and needs no dot before "bin".
    if (!fileName.endsWith(QLatin1String("bin")))
        return std::nullopt;
    const QStringList pieces = fileName.split(QLatin1Char('-'));
    // With the example name the pieces are "M482PlusV2", "CP1", "Q52", "HV[1.00^1.20]" and
    // "SV[1.15].bin"; pieces beyond the fifth are ignored.
    if (pieces.size() < 5)
        return std::nullopt;
    const QStringList hardware = splitAtBrackets(pieces[3]);
    const QStringList software = splitAtBrackets(pieces[4]);
    // A piece with no bracket splits into one part and is refused; "SV[1.15].bin" gives "SV",
    // "1.15", ".bin", so index 1 is the text between the first two brackets.
    if (hardware.size() < 2 || software.size() < 2)
        return std::nullopt;

    FirmwareName name;
    name.bin_PM = pieces[0];
    name.bin_CPU = pieces[1];
    name.bin_Pen = pieces[2];
    const QString range = hardware[1];
    // "1.00^1.20" gives lowest 1.00 and highest 1.20; with several "^" only the first and last
    // parts are kept, and without one bin_maxHV stays null, which floatValue reads as 0.
    if (range.contains(QLatin1Char('^'))) {
        const QStringList ends = range.split(QLatin1Char('^'));
        name.bin_HV = ends.first();
        name.bin_maxHV = ends.last();
    } else {
        name.bin_HV = range;
    }
    name.bin_SV = software[1];
    return name;
}

quint32 numberWithHexString(const QString &text)
{
    qsizetype at = 0;
    while (at < text.size() && text[at].isSpace())
        ++at;
    // The prefix is skipped only when both of its characters are present; "0x" alone then reads as
    // 0.
    if (at + 1 < text.size() && text[at] == QLatin1Char('0')
        && (text[at + 1] == QLatin1Char('x') || text[at + 1] == QLatin1Char('X')))
        at += 2;
    quint64 value = 0;
    // Reading stops at the first non-hexadecimal character: " 0xF3)" gives 0xF3, and "G1" gives 0.
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        value = value * 16 + quint64(digit);
        // The value is held in 64 bits so the step that passes 32 bits is caught before
        // truncation; since the value was at most 0xFFFFFFFF before, value * 16 + 15 cannot
        // overflow 64 bits.
        if (value > 0xFFFFFFFFu)
            return 0xFFFFFFFFu;
    }
    return quint32(value);
}

ProductCapability checkFx(const QString &code)
{
    ProductCapability capability;
    const quint32 value = numberWithHexString(code);
    // "F3" reads as 0xF3, giving bits 3: the CPU and hardware version checks, no pen check; "F7"
    // turns on all three, while "F0" and "F8" turn on none.
    if (value >= 0xF1 && value <= 0xF7) {
        const quint32 bits = value - 0xF0;
        capability.supportCheckCPU = bits & 1;
        capability.supportCheckHardwareVersion = bits & 2;
        capability.supportCheckPenKind = bits & 4;
    }
    return capability;
}

ProductCapability checkProductName(const QString &pName)
{
    static const QRegularExpression parentheses(QStringLiteral("[()]"));
    // "Pen (F5)" splits into "Pen ", "F5", ""; a name without parentheses gives one part and an
    // empty capability, so checkProductModel then demands CP1.
    const QStringList parts = pName.split(parentheses);
    if (parts.size() < 2)
        return ProductCapability{};
    // "(FOO)" counts as a code: it reads as 0xF, outside F1..F7, so hasFx is set with no check
    // flag.
    if (parts[1].toUpper().contains(QLatin1Char('F'))) {
        ProductCapability capability = checkFx(parts[1]);
        capability.hasFx = true;
        return capability;
    }
    // Any parenthesised part without an "F", including "()", refuses every file.
    ProductCapability refusing;
    refusing.refusesAll = true;
    return refusing;
}

float floatValue(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    // Only a leading decimal number counts: "1.20abc" gives 1.2, while "x1", an empty or a null
    // string give 0.
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const float value = match.captured(1).toFloat(&ok);
    // When toFloat reports a failure the result is 0, the same as for no number.
    return ok ? value : 0;
}

FirmwareVerdict checkProductModel(const FirmwareName &name, const ProductCapability &capability,
                                  const FirmwareDevice &device)
{
    // The order of the tests fixes which verdict a file with several faults gets.
    if (capability.refusesAll)
        return FirmwareVerdict::ProductNameRefused;
    // An exact, case-sensitive comparison; a device with no model code refuses every file.
    if (device.cur_PM.isNull() || name.bin_PM != device.cur_PM)
        return FirmwareVerdict::ProductModelMismatch;
    if (!capability.hasFx) {
        // Without a capability code nothing else is compared, and the CPU field matches
        // case-insensitively.
        return name.bin_CPU.toUpper() == QLatin1String("CP1") ? FirmwareVerdict::Passed
                                                               : FirmwareVerdict::NotCP1;
    }
    if (capability.supportCheckCPU) {
        const QString cpu = device.cpuInfo ? store::cpuForCpu(device.cpuInfo->cpu) : QString();
        // A CPU code the store cannot name gives a null string and a mismatch.
        if (cpu.isNull() || cpu != name.bin_CPU.toUpper())
            return FirmwareVerdict::CpuMismatch;
    }
    if (capability.supportCheckHardwareVersion) {
        // A version the device did not give would read as 0 and pass a
        // range from 0.
        if (name.bin_HV.contains(QLatin1Char('x')) || device.cchd.isNull())
            return FirmwareVerdict::HardwareVersionMismatch;
        // A file marked HV[1.00^1.20] passes a device at "1.10", and refuses one at "0.90" (below)
        // or "1.30" (above).
        const float deviceHv = floatValue(device.cchd);
        if (floatValue(name.bin_HV) > deviceHv)
            return FirmwareVerdict::HardwareVersionMismatch;
        // A missing or non-numeric highest version reads as 0: no limit.
        const float highest = floatValue(name.bin_maxHV);
        if (highest != 0 && deviceHv > highest)
            return FirmwareVerdict::HardwareVersionMismatch;
    }
    if (capability.supportCheckPenKind) {
        // Pen code 0 names a pen: an unknown code must not read as it.
        const QString pen = device.cpuInfo ? store::penForPen(device.cpuInfo->pen, device.cur_PM) : QString();
        // As with the CPU, only a pen the store can name can match.
        if (pen.isNull() || pen != name.bin_Pen.toUpper())
            return FirmwareVerdict::PenKindMismatch;
    }
    return FirmwareVerdict::Passed;
}

FirmwareVerdict checkFirmwareName(const QString &binstr, const FirmwareDevice &device)
{
    const auto name = parseBin(binstr);
    if (!name)
        return FirmwareVerdict::NameUnparsable;
    // The capability is recomputed from the device's product name on every call.
    return checkProductModel(*name, checkProductName(device.pName), device);
}

bool CheckFw_Xor55(std::span<const std::uint8_t> body, std::uint8_t expected)
{
    // A body summing to 0x12 needs check A 0x47; an empty body needs 0x55.
    return (sum8(body) ^ 0x55) == expected;
}

bool CheckFw_XorAA(std::span<const std::uint8_t> body, std::uint8_t expected)
{
    // A body summing to 0x12 needs check B 0xB8.
    return (sum8(body) ^ 0xAA) == expected;
}

bool CheckFw_Crc16(std::span<const std::uint8_t> body, quint16 expected)
{
    return Crc16X25(body) == expected;
}

FirmwareVerdict ciphertextAlgoCheckFw(const QByteArray &file)
{
    const auto header = parseFirmwareHeader(file);
    if (!header)
        return FirmwareVerdict::FileTooShort;
    // Every check below runs over the body only, never over the header.
    const auto body = bytesOf(file, kFirmwareHeaderLength);
    if (!CheckFw_Xor55(body, header->checkA))
        return FirmwareVerdict::Xor55Mismatch;
    if (!CheckFw_XorAA(body, header->checkB))
        return FirmwareVerdict::XorAAMismatch;
    if (!CheckFw_Crc16(body, header->bodyCrc))
        return FirmwareVerdict::Crc16Mismatch;
    // Tested only after the three checksums, so a long file with a bad sum reports the sum.
    if (file.size() > kMaxFirmwareFileLength)
        return FirmwareVerdict::FileTooLarge;
    // Every record the size field asks for must lie in the body, the last
    // one at least partly (the transfer pads it with 0xFF), and the body must
    // hold nothing beyond them.
    const qint64 count = recordCount(header->size);
    const qint64 bodyLength = qint64(body.size());
    // qint64 keeps count * 1025 from overflowing 32 bits. A size of 2049 gives 3 records, so the
    // body must be 2051 to 3075 bytes long; a size of 0 demands an empty body.
    const bool fits = count == 0 ? bodyLength == 0
                                 : (count - 1) * kRecordBodyLength < bodyLength
                                       && bodyLength <= count * kRecordBodyLength;
    return fits ? FirmwareVerdict::Passed : FirmwareVerdict::SizeMismatch;
}

QByteArray firmwareDigest(const QByteArray &file)
{
    // Covers the whole file, header included.
    return QCryptographicHash::hash(file, QCryptographicHash::Sha256);
}

QString checkLogLine(FirmwareVerdict verdict)
{
    // Only the three checksum verdicts have a log line; callers test the result with isNull.
    switch (verdict) {
    case FirmwareVerdict::Xor55Mismatch:
        return QStringLiteral("CheckFw_Xor55: 0");
    case FirmwareVerdict::XorAAMismatch:
        return QStringLiteral("CheckFw_XorAA: 0");
    case FirmwareVerdict::Crc16Mismatch:
        return QStringLiteral("CheckFw_Crc16: 0");
    default:
        return QString();
    }
}

QString verdictReason(FirmwareVerdict verdict)
{
    switch (verdict) {
    case FirmwareVerdict::Passed:
        return QString();
    case FirmwareVerdict::NameUnparsable:
        return QStringLiteral("the file name does not read as a firmware name");
    case FirmwareVerdict::ProductNameRefused:
        return QStringLiteral("the product name carries no capability code");
    case FirmwareVerdict::ProductModelMismatch:
        return QStringLiteral("the file is for another product model");
    case FirmwareVerdict::CpuMismatch:
        return QStringLiteral("the file is for another CPU");
    case FirmwareVerdict::HardwareVersionMismatch:
        return QStringLiteral("the file is for another hardware version");
    case FirmwareVerdict::PenKindMismatch:
        return QStringLiteral("the file is for another pen");
    case FirmwareVerdict::NotCP1:
        return QStringLiteral("the file is not for CPU CP1");
    case FirmwareVerdict::FileUnreadable:
        return QStringLiteral("the file cannot be read");
    case FirmwareVerdict::FileTooShort:
        return QStringLiteral("the file is shorter than its header");
    case FirmwareVerdict::FileTooLarge:
        return QStringLiteral("the file is too large: the transfer sends at most 524288 bytes");
    case FirmwareVerdict::Xor55Mismatch:
    case FirmwareVerdict::XorAAMismatch:
        return QStringLiteral("the body sum does not match the header");
    case FirmwareVerdict::Crc16Mismatch:
        return QStringLiteral("the body CRC does not match the header");
    case FirmwareVerdict::SizeMismatch:
        return QStringLiteral("the size field does not match the body");
    case FirmwareVerdict::ChangedSinceChecked:
        return QStringLiteral("the file changed after its checks");
    }
    // Reached only for a value outside the named ones; the switch has no default case, so a
    // compiler can warn about an unhandled new verdict.
    return QString();
}

} // namespace firmware
