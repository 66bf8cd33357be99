/*
 * Sends the device's version, CPU and in-application-programming commands through a DeviceExchange
 * and turns each reply into a typed result for an asynchronous callback. Each public command picks
 * its two command words and its payload and hands them to runCommand. runCommand builds a
 * sequenced request report, chooses the query or flash-write deadline and parses the reply frame;
 * the decode functions then read the frame's data bytes. Failures reach the callback as a
 * sentinel: no value, the run-space error code, -1 or 0. The programming commands also log any
 * nonzero result code.
 */
#include "devcmd.h"

#include <algorithm>

#include "firmware/deviceexchange.h"
#include "firmware/iapframe.h"
#include "platform/log.h"

namespace firmware {

namespace {

// Query commands wait for the exchange's query deadline; commands that may write flash wait for
// its flash-write deadline.
enum class Deadline { Query, FlashWrite };

// One command: builds the request, sends it and hands the parsed reply to
// `done` (result code 8 and no data when nothing valid came back). The data
// are valid during the call only. A request withdrawn unsent ends there: its
// requester has gone, and no failure line is due.
void runCommand(DeviceExchange &exchange, int number, std::uint16_t word1, std::uint16_t word2,
                std::span<const std::uint8_t> payload, Deadline deadline,
                std::function<void(const IapResponse &)> done)
{
    RequestReport request;
    // Cannot fail for the payloads below; if it did, the all-zero report
    // would go out and fail like a missing reply.
    buildRequestReport(request, takeSequenceNumber(), 0x0000, word1, word2, payload);
    // The deadlines are read at each send, so a change on the exchange applies from the next
    // command on.
    const ExchangeDeadlines deadlines = exchange.deadlines();
    const auto timeout = deadline == Deadline::Query ? deadlines.query : deadlines.flashWrite;
    // The reply lambda captures only done; the payload span is not read after buildRequestReport.
    exchange.DriverCommSend(number, request, timeout,
                            [done = std::move(done)](CommOutcome outcome, std::span<const std::uint8_t> reply) {
                                if (outcome == CommOutcome::Withdrawn)
                                    return;
                                IapResponse response;
                                // The frame is what the report carried behind its 0xFC byte.
                                if (outcome == CommOutcome::Replied && !reply.empty())
                                    response = Tll_IapParseResponse(reply.subspan(1));
                                done(response);
                            });
}

// The result code the failure lines print: the device's own, or 8 when the
// reply was valid but too short for what the command carries.
int failureCode(const IapResponse &response)
{
    // This is reached only after decoding failed, so a zero code means the data were short, for
    // example fewer than four bytes for the flash space.
    return response.resultCode == 0 ? kResultCrcError : response.resultCode;
}

// 1 on success, 0 after the command's failure line.
std::function<void(const IapResponse &)> succeeded(const char *command, std::function<void(int)> done)
{
    return [command, done = std::move(done)](const IapResponse &response) {
        // A missing reply, with its code 8, logs and fails like a device error; data in a
        // successful reply are ignored.
        if (response.resultCode != 0) {
            qCInfo(lcStdout, "%s RspErrCode: %d", command, int(response.resultCode));
            done(0);
            return;
        }
        done(1);
    };
}

} // namespace

std::optional<VersionRecord> decodeVersionRecord(std::span<const std::uint8_t> data)
{
    // The record needs at least 72 data bytes; any bytes beyond them are ignored.
    if (data.size() < 72)
        return std::nullopt;
    VersionRecord record;
    // Data byte 0 is not used.
    record.firmwareMajor = data[1];
    record.firmwareMinor = data[2];
    // The reserved bytes are copied from byte 3 for the array's own length; the hardware bytes sit
    // at 67 and 68, and three further bytes at 69 to 71.
    std::copy_n(data.begin() + 3, record.reserved.size(), record.reserved.begin());
    record.hardwareMajor = data[67];
    record.hardwareMinor = data[68];
    record.further = {data[69], data[70], data[71]};
    return record;
}

std::optional<CpuInfo> decodeCpuInfo(std::span<const std::uint8_t> data)
{
    if (data.size() < 3)
        return std::nullopt;
    return CpuInfo{data[0], data[1], data[2]};
}

std::optional<int> decodeRunSpace(std::span<const std::uint8_t> data)
{
    if (data.empty())
        return std::nullopt;
    // An unknown space byte still yields a value, kRunSpaceError, so Tll_IapCmd_CheckRunSpace
    // passes it on without a log line; only empty data yield no value.
    if (data[0] == kRunSpaceBoot || data[0] == kRunSpaceApplication)
        return int(data[0]);
    return kRunSpaceError;
}

std::optional<qint32> decodeFlashSpace(std::span<const std::uint8_t> data)
{
    if (data.size() < 4)
        return std::nullopt;
    // The value is little-endian: bytes 00 10 00 00 give 0x1000, which is 4096.
    return qint32(quint32(data[0]) | quint32(data[1]) << 8 | quint32(data[2]) << 16 | quint32(data[3]) << 24);
}

void Tll_DevCmd_ReadVersionInfo(DeviceExchange &exchange, int interfaceNumber, int modelNumber,
                                std::function<void(std::optional<VersionRecord>)> done)
{
    // A nonzero result code and a short record both reach done as no value, and nothing is logged.
    runCommand(exchange, interfaceNumber, modelWordFor(modelNumber), kWordReadVersion, {}, Deadline::Query,
               [done = std::move(done)](const IapResponse &response) {
                   done(response.resultCode == 0 ? decodeVersionRecord(response.data) : std::nullopt);
               });
}

void Tll_DevCmd_ReadCpuInfo(DeviceExchange &exchange, int interfaceNumber, int modelNumber,
                            std::function<void(std::optional<CpuInfo>)> done)
{
    runCommand(exchange, interfaceNumber, modelWordFor(modelNumber), kWordReadCpu, {}, Deadline::Query,
               [done = std::move(done)](const IapResponse &response) {
                   done(response.resultCode == 0 ? decodeCpuInfo(response.data) : std::nullopt);
               });
}

void Tll_IapCmd_CheckRunSpace(DeviceExchange &exchange, int interfaceNumber, std::function<void(int)> done)
{
    runCommand(exchange, interfaceNumber, kWordIap, kWordCheckRunSpace, {}, Deadline::Query,
               [done = std::move(done)](const IapResponse &response) {
                   const auto space = response.resultCode == 0 ? decodeRunSpace(response.data) : std::nullopt;
                   if (!space) {
                       // This line prints the code in hex, unlike the other failure lines.
                       qCInfo(lcStdout, "Tll_IapCmd_CheckRunSpace RspErrCode: 0x%2x", unsigned(failureCode(response)));
                       done(kRunSpaceError);
                       return;
                   }
                   done(*space);
               });
}

void Tll_IapCmd_ModifyRunSpace(DeviceExchange &exchange, int interfaceNumber, std::uint8_t target,
                               std::function<void(int)> done)
{
    // The target run space travels as the single payload byte; done gets 1 or 0 from succeeded.
    const std::uint8_t payload[] = {target};
    runCommand(exchange, interfaceNumber, kWordIap, kWordModifyRunSpace, payload, Deadline::FlashWrite,
               succeeded("Tll_IapCmd_ModifyRunSpace", std::move(done)));
}

void Tll_IapCmd_CheckReserveFlashSpace(DeviceExchange &exchange, int interfaceNumber,
                                       std::function<void(qint32)> done)
{
    runCommand(exchange, interfaceNumber, kWordIap, kWordCheckReserveFlashSpace, {}, Deadline::FlashWrite,
               [done = std::move(done)](const IapResponse &response) {
                   const auto space = response.resultCode == 0 ? decodeFlashSpace(response.data) : std::nullopt;
                   if (!space) {
                       qCInfo(lcStdout, "Tll_IapCmd_CheckReserveFlashSpace RspErrCode: %d", failureCode(response));
                       done(-1);
                       return;
                   }
                   done(*space);
               });
}

void Tll_IapCmd_TransmitVersionFile(DeviceExchange &exchange, int interfaceNumber,
                                    std::span<const std::uint8_t> record, std::function<void(int)> done)
{
    // The record bytes go out unchanged as the payload, under a fresh sequence number.
    runCommand(exchange, interfaceNumber, kWordIap, kWordTransmitVersionFile, record, Deadline::FlashWrite,
               succeeded("Tll_IapCmd_TransmitVersionFile", std::move(done)));
}

void Tll_IapCmd_TransmitVersionFilePara(DeviceExchange &exchange, int interfaceNumber, quint32 size, quint32 crc,
                                        std::function<void(int)> done)
{
    // Big-endian, unlike the flash-space reply: size 0x00012345 goes out as 00 01 23 45, then the
    // CRC in the same order, eight bytes in all.
    const std::uint8_t payload[] = {
        std::uint8_t(size >> 24), std::uint8_t(size >> 16), std::uint8_t(size >> 8), std::uint8_t(size),
        std::uint8_t(crc >> 24),  std::uint8_t(crc >> 16),  std::uint8_t(crc >> 8),  std::uint8_t(crc),
    };
    runCommand(exchange, interfaceNumber, kWordIap, kWordTransmitVersionFilePara, payload, Deadline::FlashWrite,
               succeeded("Tll_IapCmd_TransmitVersionFilePara", std::move(done)));
}

} // namespace firmware
