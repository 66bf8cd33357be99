/*
 * Drives one HID device through its Linux hidraw node, with every system call going through
 * HidSysCalls, which reports failures as negative errno values. Construction fills the property
 * map from the node record, and from its report descriptor when one is there. open() opens the
 * node non-blocking, may grab its event nodes, and starts a socket notifier that reads reports on
 * the main loop. Each report goes straight to the registered callback, or waits as a copy in
 * ModalRuns while that is holding. The shared m_alive flag lets reading loops and queued
 * deliveries notice that a callback destroyed the device.
 */
#include "hidrawdevice.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QSocketNotifier>

#include <fcntl.h>

#include "platform/linux/hidsyscalls.h"
#include "platform/linux/linuxlog.h"
#include "platform/modalruns.h"

namespace platform::native {

namespace {

// hidraw hands out at most HID_MAX_BUFFER_SIZE bytes per report (bytes).
constexpr size_t kMaxReport = 16384;
// Reports read per wake-up; the rest wait for the next turn so a chatty pen
// cannot starve the loop.
constexpr int kReadsPerWakeUp = 64;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// The syscall wrappers return -errno, and callers negate it before mapping. For example, an open
// returning -EBUSY maps to ExclusiveAccess; codes not listed map to Error.
quint32 hidResultFromErrno(int error)
{
    switch (error) {
    case 0:
        return hidresult::Success;
    case EACCES:
    case EPERM:
        return hidresult::NotPermitted;
    case EBUSY:
        return hidresult::ExclusiveAccess;
    case ENODEV:
    case ENOENT:
    case ENXIO:
        return hidresult::NoDevice;
    default:
        return hidresult::Error;
    }
}

HidrawDevice::HidrawDevice(HidrawNode node, HidSysCalls &calls)
    : m_node(std::move(node))
    , m_calls(calls)
{
    // Vendor and product ids are always present; the product name only when the node has one.
    m_properties.insert(QLatin1String(kHidVendorID), m_node.vendorId);
    m_properties.insert(QLatin1String(kHidProductID), m_node.productId);
    if (!m_node.product.isEmpty())
        m_properties.insert(QLatin1String(kHidProduct), m_node.product);
    // A descriptor in the node record is parsed here. When the record has none, open() reads it
    // through the descriptor instead.
    if (!m_node.reportDescriptor.isEmpty()) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(m_node.reportDescriptor.constData());
        describe(parseHidDescriptor(std::span(bytes, size_t(m_node.reportDescriptor.size()))));
    }
}

HidrawDevice::~HidrawDevice()
{
    *m_alive = false;
    // Drops reports still queued for this device, whose deliveries capture `this`.
    if (m_modalRuns)
        m_modalRuns->dropReportsOf(this);
    close();
}

void HidrawDevice::describe(const std::optional<HidDescriptorSummary> &summary)
{
    // A malformed descriptor leaves m_numbered false and adds no usage properties.
    if (!summary) {
        qCWarning(lcLinux, "cannot read the report descriptor of %s: malformed", qPrintable(m_node.devNode));
        return;
    }
    // Decides whether the first byte of each report is its report id, both in readAvailable and in
    // setReport.
    m_numbered = summary->numberedReports;
    if (summary->collections.isEmpty())
        return;
    const HidUsagePair primary = summary->primary();
    m_properties.insert(QLatin1String(kHidPrimaryUsagePage), primary.usagePage);
    m_properties.insert(QLatin1String(kHidPrimaryUsage), primary.usage);
    QVariantList pairs;
    for (const HidUsagePair &pair : summary->collections)
        pairs.append(QVariantMap { { QLatin1String(kHidDeviceUsagePage), pair.usagePage },
            { QLatin1String(kHidDeviceUsage), pair.usage } });
    m_properties.insert(QLatin1String(kHidDeviceUsagePairs), pairs);
}

std::optional<HidDescriptorSummary> HidrawDevice::readDescriptorFromNode()
{
    std::vector<std::uint8_t> descriptor;
    // A negative result is -errno. The descriptor is then left undescribed, and a later open()
    // tries again.
    const int result = m_calls.reportDescriptor(m_fd, &descriptor);
    if (result < 0) {
        qCWarning(lcLinux, "cannot read the report descriptor of %s: %s", qPrintable(m_node.devNode),
            qPrintable(errorText(-result)));
        return std::nullopt;
    }
    return parseHidDescriptor(descriptor);
}

quint32 HidrawDevice::open(Seize seize)
{
    // A second open() succeeds without effect, and its seize argument is ignored.
    if (m_fd >= 0)
        return hidresult::Success;
    const QByteArray path = m_node.devNode.toLocal8Bit();
    // Non-blocking, so readAvailable ends at -EAGAIN once the node is drained instead of stalling
    // the loop.
    const int fd = m_calls.open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcLinux, "cannot open %s: %s", path.constData(), qPrintable(errorText(-fd)));
        return hidResultFromErrno(-fd);
    }
    m_fd = fd;
    // Reopening clears the unplugged state a failed read set.
    m_gone = false;
    if (!m_properties.contains(QLatin1String(kHidPrimaryUsagePage)) && m_node.reportDescriptor.isEmpty())
        describe(readDescriptorFromNode());

    // Seize::Later marks the device as seizing but leaves the grabs to grabNewEventNodes.
    m_seize = seize != Seize::No;
    const bool grabNow = m_seize && seize != Seize::Later;
    for (const QString &eventNode : grabNow ? m_node.eventNodes : QStringList()) {
        const quint32 result = grab(eventNode);
        // An event node that vanished meanwhile is no reason to fail.
        const bool refused = result == hidresult::NotPermitted || result == hidresult::ExclusiveAccess;
        // Only Seize::Required turns a refusal into failure. close() then releases the grabs
        // already made, and the refusal is returned. Under the other modes, refusals are only
        // logged.
        if (refused && seize == Seize::Required) {
            close();
            return result;
        }
    }
    // Sized for the largest report hidraw can hand out, so one read always takes a whole report.
    m_buffer.resize(kMaxReport);
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(
        m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readAvailable(); });
    // The notifier stays disabled until setDelivering(true), even though the node is open.
    updateNotifier();
    return hidresult::Success;
}

quint32 HidrawDevice::grab(const QString &eventNode)
{
    const QByteArray path = eventNode.toLocal8Bit();
    const int fd = m_calls.open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcLinux, "cannot open %s to seize it: %s", path.constData(), qPrintable(errorText(-fd)));
        return hidResultFromErrno(-fd);
    }
    const int result = m_calls.grab(fd);
    if (result < 0) {
        qCWarning(lcLinux, "cannot seize %s: %s", path.constData(), qPrintable(errorText(-result)));
        // A refused grab closes its own descriptor; only successful grabs are kept in m_grabbed.
        m_calls.close(fd);
        return hidResultFromErrno(-result);
    }
    // The grab lasts while this descriptor stays open.
    m_grabbed.emplace_back(eventNode, fd);
    return hidresult::Success;
}

void HidrawDevice::grabNewEventNodes(const QStringList &eventNodes)
{
    // Does nothing unless the device is open and was opened with some kind of seizing, Later
    // included.
    if (m_fd < 0 || !m_seize)
        return;
    for (const QString &eventNode : eventNodes) {
        const bool held = std::any_of(m_grabbed.begin(), m_grabbed.end(),
            [&](const auto &grabbed) { return grabbed.first == eventNode; });
        // A newly grabbed node joins the node's list, so a later open() with an immediate seize
        // grabs it too.
        if (!held && grab(eventNode) == hidresult::Success && !m_node.eventNodes.contains(eventNode))
            m_node.eventNodes.append(eventNode);
    }
}

void HidrawDevice::releaseGrabs()
{
    // Closing an event node ends its grab.
    for (const auto &[eventNode, fd] : m_grabbed)
        m_calls.close(fd);
    m_grabbed.clear();
}

void HidrawDevice::setDelivering(bool delivering)
{
    m_delivering = delivering;
    updateNotifier();
}

void HidrawDevice::updateNotifier()
{
    if (m_notifier)
        m_notifier->setEnabled(m_fd >= 0 && m_delivering && !m_gone);
}

void HidrawDevice::readAvailable()
{
    // A local copy, so the flag outlives the device if a callback destroys it.
    const std::shared_ptr<bool> alive = m_alive;
    for (int i = 0; i < kReadsPerWakeUp && *alive && m_fd >= 0 && !m_gone; ++i) {
        const ssize_t length = m_calls.read(m_fd, m_buffer.data(), m_buffer.size());
        // Drained: the notifier wakes this again when more reports arrive.
        if (length == -EAGAIN || length == -EWOULDBLOCK)
            return;
        if (length == -EINTR)
            continue;
        // Both end of file (0) and any error other than EAGAIN or EINTR count as unplugged.
        if (length <= 0) {
            // Unplugged: the node fails every read until udev reports the
            // removal, which cleans up. Stop listening until then.
            m_gone = true;
            updateNotifier();
            qCInfo(lcLinux, "%s stopped answering: %s", qPrintable(m_node.devNode),
                qPrintable(length == 0 ? QStringLiteral("end of file") : errorText(int(-length))));
            return;
        }
        if (!m_callback)
            continue; // nobody listens: the report is dropped, as the platform does
        std::span<const std::uint8_t> bytes(m_buffer.data(), size_t(length));
        // Example: with maxLength 8, a 20-byte read delivers only its first 8 bytes. A maxLength
        // of 0 or less leaves reports whole.
        if (m_maxLength > 0 && bytes.size() > size_t(m_maxLength))
            bytes = bytes.first(size_t(m_maxLength));
        // bytes is never empty here: length is positive and any truncation keeps at least one
        // byte.
        const quint32 reportId = m_numbered ? bytes.front() : 0;
        if (m_modalRuns && m_modalRuns->isHolding()) {
            // An alert's caller is on the stack, or what waited for the alert
            // has not all run yet: the report waits, copied, behind it.
            holdReport(reportId, bytes);
            continue;
        }
        deliverReport(reportId, bytes);
    }
}

void HidrawDevice::holdReport(quint32 reportId, std::span<const std::uint8_t> bytes)
{
    // Each report waits in its own place, after the timers, answers and
    // other devices' events that came before it.
    m_modalRuns->deliverReport(this, m_node.devNode,
        [this, alive = std::weak_ptr<bool>(m_alive), reportId,
            copy = QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()))] {
            if (alive.expired() || !m_callback)
                return;
            const auto *data = reinterpret_cast<const std::uint8_t *>(copy.constData());
            deliverReport(reportId, std::span<const std::uint8_t>(data, size_t(copy.size())));
        },
        keepsWhileHeld(bytes));
}

void HidrawDevice::deliverReport(quint32 reportId, std::span<const std::uint8_t> bytes)
{
    const std::shared_ptr<bool> alive = m_alive;
    // Copy: the callback may unregister itself (and free what it holds).
    InputReportCallback callback = m_callback;
    callback(InputReport { hidresult::Success, this, ReportType::Input, reportId, bytes });
    // The observer runs after the callback, and only if the callback left the device alive.
    if (*alive && m_observer && *m_observer)
        (*m_observer)(this);
}

QVariant HidrawDevice::property(const QString &key) const
{
    // An unknown key gives an invalid QVariant.
    return m_properties.value(key);
}

void HidrawDevice::registerInputReportCallback(InputReportCallback callback, int maxLength)
{
    m_callback = std::move(callback);
    m_maxLength = maxLength;
}

quint32 HidrawDevice::setReport(ReportType type, quint32 reportId, std::span<const std::uint8_t> bytes)
{
    // A closed device cannot send anything.
    if (m_fd < 0)
        return hidresult::NoDevice;
    // Input reports cannot be sent, and a report id must fit in the single leading byte.
    if (type == ReportType::Input || reportId > 0xFF)
        return hidresult::Error;
    // hidraw takes the report-id byte first. A device without numbered
    // reports gets a 0 there, which the kernel strips; a numbered report is
    // already led by its id unless the caller named the id separately.
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size() + 1);
    // Example: numbered, id 3 and bytes {0x10,0x20} give {3,0x10,0x20}; bytes {3,0x10} go out
    // unchanged; an unnumbered device gets {0,0x10,0x20}.
    if (!m_numbered)
        out.push_back(0);
    else if (reportId != 0 && (bytes.empty() || bytes.front() != reportId))
        out.push_back(std::uint8_t(reportId));
    out.insert(out.end(), bytes.begin(), bytes.end());
    // The result is empty only for a numbered device with id 0 and no bytes.
    if (out.empty() || out.size() > kMaxReport)
        return hidresult::Error;

    if (type == ReportType::Feature) {
        const int result = m_calls.sendFeature(m_fd, out.data(), out.size());
        return result < 0 ? hidResultFromErrno(-result) : hidresult::Success;
    }
    const ssize_t written = m_calls.write(m_fd, out.data(), out.size());
    if (written < 0)
        return hidResultFromErrno(int(-written));
    // A short write counts as a failure.
    return size_t(written) == out.size() ? hidresult::Success : hidresult::Error;
}

quint32 HidrawDevice::close()
{
    // Closing an already closed device succeeds without effect.
    if (m_fd < 0)
        return hidresult::Success;
    // The notifier stays (disabled) until the device goes: close() may run
    // inside its own activation.
    if (m_notifier)
        m_notifier->setEnabled(false);
    // Grabs are ended before the hidraw descriptor closes; m_gone is left for the next open() to
    // clear.
    releaseGrabs();
    m_calls.close(m_fd);
    m_fd = -1;
    return hidresult::Success;
}

} // namespace platform::native
