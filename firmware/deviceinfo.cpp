/*
 * Keeps a device's version strings and its boot-program CPU information, reading both through the
 * shared DeviceExchange on interface 3. The query template sends one command, asks once more when
 * there is no answer, and hands the result to a handler. hfvers, requestCpuInfo, readFacts and
 * readVersions are built on it and schedule follow-ups through afterIfAlive. Every callback and
 * delayed step holds the object weakly and stops after cleanup. cleanup also cancels this object's
 * run-loop timers and drops both callbacks.
 */
#include "deviceinfo.h"

#include "firmware/deviceexchange.h"
#include "firmware/firmwarelog.h"
#include "firmware/iapframe.h"
#include "platform/runloop.h"
#include "platform/userdefaults.h"
#include "store/ovmodels.h"
#include "store/ovpublicdefine.h"

namespace firmware {

namespace {
// Delays of the follow-ups, seconds.
constexpr double kKalverinSBindDelay = 1.0;
constexpr double kKalverinSPrefDelay = 0.1;
constexpr double kBootQueryDelay = 0.5;
constexpr double kBootCpuDelay = 0.5;
} // namespace

QString versionText(quint16 major, quint16 minor)
{
    // The pair is formatted, read back as a float and printed with two decimals; e.g. 2 and 5 give
    // "2.05", then 2.0499999f, then "2.05" again.
    const float value = QString::asprintf("%d.%02d", int(major), int(minor)).toFloat();
    return QString::asprintf("%.2f", double(value));
}

bool isKalverinS115(const QString &fwVer)
{
    // Compares as 32-bit floats, so "1.15" and "1.150" both match; a null or non-numeric string
    // reads as 0 and gives false.
    return fwVer.toFloat() == 1.15f;
}

std::shared_ptr<DeviceInfo> DeviceInfo::create(std::shared_ptr<DeviceExchange> exchange,
                                               platform::RunLoop &runLoop, platform::UserDefaults &defaults)
{
    return std::shared_ptr<DeviceInfo>(new DeviceInfo(std::move(exchange), runLoop, defaults));
}

DeviceInfo::DeviceInfo(std::shared_ptr<DeviceExchange> exchange, platform::RunLoop &runLoop,
                       platform::UserDefaults &defaults)
    : m_exchange(std::move(exchange))
    , m_runLoop(runLoop)
    , m_defaults(defaults)
    , m_devKey(m_exchange->devKey())
{
}

DeviceInfo::~DeviceInfo() = default;

void DeviceInfo::setRequestCpuInfoComplete(CpuInfoCallback callback)
{
    m_requestCpuInfoComplete = std::move(callback);
}

void DeviceInfo::setShowUpdateAlert(std::function<void()> showUpdateAlert)
{
    m_showUpdateAlert = std::move(showUpdateAlert);
}

void DeviceInfo::afterIfAlive(double seconds, std::function<void(DeviceInfo &)> fn)
{
    std::weak_ptr<DeviceInfo> weak = weak_from_this();
    // The timer is registered under this, the key cleanup passes to cancelAll; the weak lock and
    // the m_cleanedUp check still stop a step that fires after destruction or cleanup.
    m_runLoop.after(seconds, this, [weak, fn = std::move(fn)] {
        auto self = weak.lock();
        if (self && !self->m_cleanedUp)
            fn(*self);
    });
}

bool Asker::gone() const
{
    // An unowned asker never counts as gone.
    if (!owned)
        return false;
    const std::shared_ptr<bool> alive = owner.lock();
    return !alive || !*alive;
}

template <typename T>
void DeviceInfo::query(Command<T> command, const char *what, std::function<void(const std::optional<T> &)> done,
    const Asker &asker, int attempts)
{
    // A query whose asker has already gone is never sent, and its done never runs.
    if (m_cleanedUp || asker.gone())
        return;
    std::weak_ptr<DeviceInfo> weak = weak_from_this();
    // The Requester lives only for the command call, so requests made on the exchange during that
    // call carry the asker's owner and are withdrawn if it goes while they are queued.
    std::optional<DeviceExchange::Requester> requester;
    if (asker.owned)
        requester.emplace(*m_exchange, asker.owner);
    command(*m_exchange, kInterface0C, modelNumberForDevKey(m_devKey),
        [weak, command, what, attempts, asker, done = std::move(done)](std::optional<T> answer) mutable {
            auto self = weak.lock();
            if (!self || self->m_cleanedUp || asker.gone())
                return;
            // With the default two attempts, a first failure sends the query again with attempts
            // 1; a second failure is logged and passed on as nullopt.
            if (!answer && attempts > 1) {
                self->query<T>(command, what, std::move(done), asker, attempts - 1);
                return;
            }
            if (!answer)
                qCWarning(
                    lcFirmware, "%s: cannot read %s: no valid reply", qUtf8Printable(self->m_devKey), what);
            done(answer);
        });
}

void DeviceInfo::setVersions(const std::optional<VersionRecord> &record)
{
    m_hdVer = record ? versionText(record->hardwareMajor, record->hardwareMinor) : QString();
    m_fwVer = record ? versionText(record->firmwareMajor, record->firmwareMinor) : QString();
}

void DeviceInfo::hfvers(std::function<void()> then, const Asker &asker)
{
    std::weak_ptr<DeviceInfo> weak = weak_from_this();
    query<VersionRecord>(Tll_DevCmd_ReadVersionInfo, "versions",
        [weak, asker, then = std::move(then)](const std::optional<VersionRecord> &record) {
            auto self = weak.lock();
            if (!self)
                return;
            self->setVersions(record);
            // In the boot program, the CPU query follows 0.5 s later and carries the same asker,
            // so its ownership and prompt flag carry over.
            if (self->m_isFirmwareUpdate) {
                self->afterIfAlive(kBootCpuDelay, [asker](DeviceInfo &info) { info.requestCpuInfo(asker); });
            } else if (record && store::firmware115Variant(store::factsFor(self->m_devKey))) {
                // A failed read says nothing about the firmware: the default stays.
                self->afterIfAlive(kKalverinSPrefDelay,
                    [](DeviceInfo &info) { info.checkKalverinSFirmWareVersionToUpdatePref(); });
            }
            // then runs even after a failed read, once the follow-up is scheduled but before it
            // runs.
            if (then)
                then();
        });
}

void DeviceInfo::requestCpuInfo(const Asker &asker)
{
    std::weak_ptr<DeviceInfo> weak = weak_from_this();
    query<CpuInfo>(
        Tll_DevCmd_ReadCpuInfo, "CPU information",
        [weak, opensPrompt = asker.opensPrompt](const std::optional<CpuInfo> &info) {
            if (auto self = weak.lock())
                self->cpuInfoArrived(info, opensPrompt);
        },
        asker);
}

void DeviceInfo::readFacts(std::function<void()> done)
{
    std::weak_ptr<DeviceInfo> weak = weak_from_this();
    query<VersionRecord>(Tll_DevCmd_ReadVersionInfo, "versions",
        [weak, done = std::move(done)](const std::optional<VersionRecord> &record) mutable {
            auto self = weak.lock();
            if (!self)
                return;
            self->setVersions(record);
            // The CPU query goes out only after the version answer, and its result goes straight
            // into m_cpuInfo, with no requestCpuInfoComplete call and no prompt.
            self->query<CpuInfo>(Tll_DevCmd_ReadCpuInfo, "CPU information",
                [weak, done = std::move(done)](const std::optional<CpuInfo> &info) {
                    auto self = weak.lock();
                    if (!self)
                        return;
                    self->m_cpuInfo = info;
                    // done runs even if both reads failed; after cleanup query drops the answer,
                    // so done never runs.
                    done();
                });
        });
}

void DeviceInfo::cpuInfoArrived(const std::optional<CpuInfo> &info, bool opensPrompt)
{
    if (m_cleanedUp)
        return;
    if (m_requestCpuInfoComplete) {
        // A copy: the callback may replace itself.
        const CpuInfoCallback callback = m_requestCpuInfoComplete;
        callback(info);
    }
    // m_cleanedUp is checked again because the callback may have cleaned this object up; only then
    // is m_cpuInfo stored and the prompt shown for an asker that opens it.
    if (m_isFirmwareUpdate && !m_cleanedUp) {
        m_cpuInfo = info;
        if (opensPrompt && m_showUpdateAlert) {
            const std::function<void()> showUpdateAlert = m_showUpdateAlert;
            showUpdateAlert();
        }
    }
}

void DeviceInfo::checkKalverinSFirmWareVersionToUpdatePref()
{
    // A null version (a failed read or after cleanup) leaves the stored preference as it was.
    if (m_fwVer.isNull())
        return;
    m_defaults.setValue(store::KalverinSIs115, isKalverinS115(m_fwVer));
}

void DeviceInfo::interfaceBound()
{
    // Only application-program devices of the 1.15 variant read their versions on binding.
    if (m_cleanedUp || m_isFirmwareUpdate || !store::firmware115Variant(store::factsFor(m_devKey)))
        return;
    afterIfAlive(kKalverinSBindDelay, [](DeviceInfo &info) { info.hfvers(); });
}

void DeviceInfo::bootProgramEntered(std::function<void()> first)
{
    if (m_cleanedUp)
        return;
    afterIfAlive(kBootQueryDelay, [first = std::move(first)](DeviceInfo &info) {
        if (first)
            first();
        // This asker is unowned, so the boot entry's queries are never withdrawn, and it is the
        // one asker that opens the prompt.
        Asker entry;
        entry.opensPrompt = true;
        info.hfvers(nullptr, entry);
    });
}

void DeviceInfo::readVersions(VersionsCallback done, const Asker &asker)
{
    if (m_cleanedUp)
        return;
    std::weak_ptr<DeviceInfo> weak = weak_from_this();
    hfvers(
        [weak, done = std::move(done)] {
            auto self = weak.lock();
            // done is skipped whenever hfvers skips then, e.g. after cleanup or once the asker has
            // gone.
            if (self && done)
                done(self->m_hdVer, self->m_fwVer);
        },
        asker);
}

void DeviceInfo::cleanup()
{
    m_cleanedUp = true;
    // The exchange is left alone: a query already on the wire runs to its end there, but the
    // m_cleanedUp checks drop its result.
    m_runLoop.cancelAll(this);
    m_hdVer.clear();
    m_fwVer.clear();
    m_cpuInfo.reset();
    m_requestCpuInfoComplete = nullptr;
    m_showUpdateAlert = nullptr;
}

} // namespace firmware
