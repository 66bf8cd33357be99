/*
 * Serializes the HID request and reply exchanges of one device. DriverCommSend queues a Pending
 * request, and startNext sends the front one once no exchange is busy and any settling time has
 * passed. A reply, a report that is no reply, a deadline, a lost interface or cleanup then calls
 * finish. finish ends the wait and cancels the deadline at once, but it posts conclude, which runs
 * the continuation on a later turn and only then frees the slot for the next request. Timers hold
 * the object weakly, and the deadline also checks an exchange id, so a stale timer does nothing.
 */
#include "deviceexchange.h"

#include <algorithm>
#include <iterator>

#include "firmware/firmwarelog.h"
#include "platform/hid.h"
#include "platform/log.h"

namespace firmware {

namespace {
// A report of exactly this length never ends a wait: the command interfaces
// also carry a 10-byte status report that is no reply.
constexpr std::size_t kStatusReportLength = 10;

// Converts to the run loop's seconds; e.g. 1500 ms gives 1.5.
double seconds(std::chrono::milliseconds duration)
{
    return double(duration.count()) / 1000.0;
}
} // namespace

// The constructor is private so every instance lives in a shared_ptr, which the shared_from_this
// and weak_from_this calls in startNext and finish require.
std::shared_ptr<DeviceExchange> DeviceExchange::create(platform::RunLoop &runLoop, const QString &devKey)
{
    return std::shared_ptr<DeviceExchange>(new DeviceExchange(runLoop, devKey));
}

DeviceExchange::DeviceExchange(platform::RunLoop &runLoop, const QString &devKey)
    : m_runLoop(runLoop)
    , m_devKey(devKey)
{
}

// The deadline's timer holds the exchange weakly, so the run loop may still
// hold it; it finds nothing and ends.
DeviceExchange::~DeviceExchange() = default;

// Requests made while this scope lives copy m_requester and m_hasRequester into their Pending
// entry. A second Requester overwrites the first, and whichever destructor runs first clears both
// fields.
DeviceExchange::Requester::Requester(DeviceExchange &exchange, std::weak_ptr<bool> owner)
    : m_exchange(exchange)
{
    m_exchange.m_requester = std::move(owner);
    m_exchange.m_hasRequester = true;
}

DeviceExchange::Requester::~Requester()
{
    m_exchange.m_requester.reset();
    m_exchange.m_hasRequester = false;
}

bool DeviceExchange::Pending::withdrawn() const
{
    // Requests made outside any Requester are never withdrawn; owned ones are withdrawn once the
    // owner's flag has expired or been set false.
    if (!owned)
        return false;
    const std::shared_ptr<bool> alive = owner.lock();
    return !alive || !*alive;
}

void DeviceExchange::setDeviceRef(int number, platform::HidDevice *device)
{
    // Numbers are 1-based (interface 1 is slot 0, interface 3 is slot 2); after cleanup no binding
    // is stored.
    if (number < kInterfaceReport || number > kInterface0C || m_cleanedUp)
        return;
    m_deviceRefs[size_t(number - 1)] = device;
    // The interface of the waiting request went away: no reply can come.
    if (!device && m_DriverCommSendSynWait && m_number == number)
        finish(CommOutcome::NoInterface);
}

void DeviceExchange::cleanup()
{
    if (m_cleanedUp)
        return;
    // Setting the flag first makes setDeviceRef, DriverCommSend and startNext refuse from here on,
    // so nothing new goes out while the queue is drained.
    m_cleanedUp = true;
    m_deviceRefs.fill(nullptr);
    if (m_settleTimer != 0) {
        m_runLoop.cancel(m_settleTimer);
        m_settleTimer = 0;
    }
    if (m_DriverCommSendSynWait)
        finish(CommOutcome::CleanedUp);
    // The queue is swapped out before posting, so later calls find it empty; each queued request
    // is told CleanedUp on a later turn and none is sent.
    std::deque<Pending> queued;
    queued.swap(m_queue);
    for (Pending &pending : queued) {
        m_runLoop.post([done = std::move(pending.done)] {
            if (done)
                done(CommOutcome::CleanedUp, {});
        });
    }
}

void DeviceExchange::commReplyCallback(const platform::InputReport &report)
{
    commReplyCallback(report.bytes);
}

bool DeviceExchange::isSettling() const
{
    return m_runLoop.now() < m_settleUntil;
}

void DeviceExchange::commReplyCallback(std::span<const std::uint8_t> report)
{
    // A 10-byte status report is ignored whether or not a request waits.
    if (report.size() == kStatusReportLength)
        return;
    if (!m_DriverCommSendSynWait) {
        // With no request waiting, every report is dropped; only those inside the settling window
        // are logged as late replies.
        if (isSettling()) {
            qCWarning(lcFirmware, "%s: cannot take reply: it came after its request's deadline",
                qUtf8Printable(m_devKey));
        }
        return;
    }
    if (!report.empty() && report[0] == kReplyReportByte) {
        // A longer report is cut to kReportLength bytes; a shorter one keeps its own length, which
        // conclude uses as the span's size.
        const std::size_t length = std::min(report.size(), kReportLength);
        std::copy_n(report.begin(), length, m_DriverCommReceiveResFrame.begin());
        finish(CommOutcome::Replied, length);
    } else {
        // The request's own reply may still come, and must not answer the next.
        m_settleUntil = m_runLoop.now() + seconds(m_deadlines.lateReplySettle);
        finish(CommOutcome::NotAReply);
    }
}

void DeviceExchange::DriverCommSend(int number, const RequestReport &request, std::chrono::milliseconds timeout,
                                    Done done)
{
    if (m_cleanedUp) {
        m_runLoop.post([done = std::move(done)] {
            if (done)
                done(CommOutcome::CleanedUp, {});
        });
        return;
    }
    // Withdrawn requests are pruned first so they do not stay queued ahead of the new one.
    dropWithdrawn();
    // The requester is captured at the time of this call, not when the request is sent.
    m_queue.push_back(Pending{number, request, timeout, std::move(done), m_requester, m_hasRequester});
    startNext();
}

void DeviceExchange::dropWithdrawn()
{
    // stable_partition keeps the live requests at the front in their original order, so the send
    // order survives. The withdrawn ones move to the tail, are moved out and erased, and each is
    // told Withdrawn on a later turn.
    const auto gone = std::stable_partition(
        m_queue.begin(), m_queue.end(), [](const Pending &pending) { return !pending.withdrawn(); });
    if (gone == m_queue.end())
        return;
    std::deque<Pending> withdrawn(std::make_move_iterator(gone), std::make_move_iterator(m_queue.end()));
    m_queue.erase(gone, m_queue.end());
    for (Pending &pending : withdrawn) {
        m_runLoop.post([done = std::move(pending.done)] {
            if (done)
                done(CommOutcome::Withdrawn, {});
        });
    }
}

void DeviceExchange::startNext()
{
    // m_busy stays true from the send until conclude has run the continuation, so a request made
    // inside that continuation is queued and does not overlap.
    if (m_busy || m_cleanedUp)
        return;
    dropWithdrawn();
    if (m_queue.empty())
        return;
    if (isSettling()) {
        // Only one settle timer is armed, for the remaining time; further calls while settling
        // just return.
        if (m_settleTimer == 0) {
            std::weak_ptr<DeviceExchange> weak = weak_from_this();
            m_settleTimer = m_runLoop.after(m_settleUntil - m_runLoop.now(), this, [weak] {
                auto self = weak.lock();
                if (!self)
                    return;
                self->m_settleTimer = 0;
                // Over by the clock's own count, whatever rounding says.
                self->m_settleUntil = -1;
                self->startNext();
            });
        }
        return;
    }
    Pending pending = std::move(m_queue.front());
    m_queue.pop_front();
    m_busy = true;
    m_number = pending.number;
    m_done = std::move(pending.done);
    // Counts one per exchange; the deadline lambda compares it, so a timer left from an earlier
    // exchange ends nothing.
    const quint64 id = ++m_id;
    platform::HidDevice *device = pending.number >= kInterfaceReport && pending.number <= kInterface0C
                                      ? m_deviceRefs[size_t(pending.number - 1)]
                                      : nullptr;
    // The waiting flag is set before the interface check, so finish, and setDeviceRef during
    // setReport, see an exchange in flight; an unbound or out-of-range number ends as NoInterface
    // without sending.
    m_DriverCommSendSynWait = true;
    if (!device) {
        finish(CommOutcome::NoInterface);
        return;
    }
    std::weak_ptr<DeviceExchange> weak = weak_from_this();
    m_timeout = pending.timeout;
    // E.g. a 5000 ms timeout arms a 5.0 s timer; it calls timedOut only if this exchange is still
    // current and still waiting.
    m_deadline = m_runLoop.after(seconds(m_timeout), this, [weak, id] {
        auto self = weak.lock();
        if (!self || self->m_id != id || !self->m_DriverCommSendSynWait)
            return;
        self->timedOut();
    });
    m_sendBuffer = pending.request;
    // The exchange is kept alive through the call: a device may answer, or
    // go away, from inside setReport.
    const std::shared_ptr<DeviceExchange> self = shared_from_this();
    const quint32 result = device->setReport(platform::ReportType::Output, 0, m_sendBuffer);
    // If setReport already ended the exchange (a synchronous reply or a lost interface changed
    // m_id or cleared the wait), a failure result is not reported a second time.
    if (result == platform::hidresult::Success || m_id != id || !m_DriverCommSendSynWait)
        return;
    qCInfo(lcStdout, "Driver_Comm_SendFailed: %d", int(qint32(result)));
    finish(CommOutcome::SendFailed);
}

void DeviceExchange::timedOut()
{
    m_deadline = 0;
    qCWarning(lcFirmware, "%s: cannot read reply: none within %lld ms", qUtf8Printable(m_devKey),
        static_cast<long long>(m_timeout.count()));
    // The settling window starts at the timeout, so the next queued request goes out
    // lateReplySettle later.
    m_settleUntil = m_runLoop.now() + seconds(m_deadlines.lateReplySettle);
    finish(CommOutcome::TimedOut);
}

void DeviceExchange::finish(CommOutcome outcome, std::size_t replyLength)
{
    // The wait ends immediately, so later reports count as late. The continuation is moved out of
    // m_done and posted with a strong reference, which keeps the object alive until conclude runs.
    m_DriverCommSendSynWait = false;
    if (m_deadline != 0) {
        m_runLoop.cancel(m_deadline);
        m_deadline = 0;
    }
    Done done = std::move(m_done);
    m_done = nullptr;
    m_runLoop.post([self = shared_from_this(), outcome, replyLength, done = std::move(done)]() mutable {
        self->conclude(outcome, replyLength, std::move(done));
    });
}

void DeviceExchange::conclude(CommOutcome outcome, std::size_t replyLength, Done done)
{
    if (done) {
        // The span points into m_DriverCommReceiveResFrame and is valid only during done; it is
        // empty for every outcome except Replied.
        const std::span<const std::uint8_t> reply = outcome == CommOutcome::Replied
                                                        ? std::span<const std::uint8_t>(
                                                              m_DriverCommReceiveResFrame.data(), replyLength)
                                                        : std::span<const std::uint8_t>();
        done(outcome, reply);
    }
    // The slot is freed only after the continuation has run, so any request it made waits in the
    // queue and is sent from here.
    m_busy = false;
    startNext();
}

} // namespace firmware
