// The firmware side of the device service: the diagnostics window, the
// two-phase firmware update with its progress window, and the boot
// program's prompt. Every step runs on the run loop; the waits of the update
// are run-loop delays, and the service's cleanup ends them all.

#include "ovservice.h"

#include <utility>

#include <QDir>

#include "driver/driverlog.h"
#include "driver/ovhudalert.h"
#include "driver/ovmanager.h"
#include "firmware/deviceexchange.h"
#include "firmware/deviceinfo.h"
#include "firmware/firmwarefile.h"
#include "firmware/firmwareservice.h"
#include "firmware/iaptransfer.h"
#include "firmware/ovdiawinctrl.h"
#include "firmware/oviapwinctrl.h"
#include "platform/alerts.h"
#include "platform/hid.h"
#include "platform/log.h"
#include "platform/modalruns.h"
#include "platform/notificationcenter.h"
#include "platform/platform.h"
#include "platform/strings.h"
#include "platform/workspace.h"
#include "store/diainfo.h"
#include "store/ovpublicdefine.h"

namespace driver {

namespace {

// Seconds.
constexpr double kPhaseSettle = 3.0; // after the switch, before the transfer, after the result
constexpr double kPromptDelay = 0.5; // from the prompt's answer to its next step
// The primary usage page of a device in its boot program.
constexpr qint64 kBootProgramPage = 0xFF0C;

// Closes a phase's progress window; on success the settings application
// starts again.
void endPhase(
    platform::Platform &platform, const std::shared_ptr<firmware::OVIAPWinCtrl> &window, bool success)
{
    if (window)
        window->orderOut();
    if (success)
        platform.workspace.launch(QLatin1String(platform::kSettingInstallPath));
}

// The device service as the firmware windows see it; lives as long as the
// service is not cleaned up.
class ServiceLink : public firmware::FirmwareService
{
public:
    explicit ServiceLink(OVService &service)
        : m_service(service)
    {
    }
    QString devKey() const override { return m_service.getDevkey(); }
    QString pName() const override { return m_service.pName(); }
    firmware::DeviceInfo &deviceInfo() override { return *m_service.deviceInfo(); }
    bool isFirmwareUpdate() const override { return m_service.isFirmwareUpdate(); }
    bool isUpdating() const override { return m_service.isUpdating(); }
    bool mayStartUpdate(const firmware::OVDIAWinCtrl *ctrl) const override { return m_service.mayStartUpdate(ctrl); }
    void desDia() override { m_service.desDia(); }
    void setBPath(const QString &path) override
    {
        m_service.setBPath(path);
        if (path.isEmpty())
            m_service.setBDigest(QByteArray());
    }
    void firmwareUpdate(const QString &path, const QByteArray &checked) override
    {
        m_service.firmwareUpdate(path, checked);
    }
    void restoreFirmwareUpdate(const QString &path, const QByteArray &checked) override
    {
        m_service.restoreFirmwareUpdate(path, checked);
    }
    void showUpdateAlert() override { m_service.showUpdateAlert(); }

private:
    OVService &m_service;
};

firmware::FirmwareWindowObservers firmwareObservers(const WindowObservers &observers)
{
    return firmware::FirmwareWindowObservers{observers.window, observers.progress};
}

} // namespace

std::shared_ptr<firmware::FirmwareService> makeFirmwareLink(OVService &service)
{
    return std::make_shared<ServiceLink>(service);
}

bool OVService::isAlive(const std::weak_ptr<bool> &alive)
{
    const std::shared_ptr<bool> a = alive.lock();
    return a && *a;
}

void OVService::parkUntilRunsEnd(std::unique_ptr<firmware::OVDIAWinCtrl> &ctrl)
{
    if (!ctrl)
        return;
    ctrl->retire();
    std::shared_ptr<firmware::OVDIAWinCtrl> parked(std::move(ctrl));
    m_platform.modalRuns.deliver([parked] {});
}

void OVService::showD(const QString &productName)
{
    if (m_cleanedUp)
        return;
    if (!m_diaWinCtrl) {
        m_diaWinCtrl = std::make_unique<firmware::OVDIAWinCtrl>(
            m_platform, m_firmwareLink, firmwareObservers(m_manager.windowObservers()), true);
        m_diaWinCtrl->upHar(productName, m_devKey);
    }
    m_diaWinCtrl->showWindow();
}

void OVService::desDia()
{
    if (!m_diaWinCtrl)
        return;
    // The window's own alert or panel may be open (closing the window, the
    // device's disconnection notice): it answers 0, and the controller stays
    // until that run's caller has unwound.
    m_platform.modalRuns.endRunsOf(m_diaWinCtrl.get());
    m_diaWinCtrl->orderOut();
    parkUntilRunsEnd(m_diaWinCtrl);
    m_bPath.clear();
    m_bDigest.clear();
}

void OVService::upPen(const DiagnosticsEffect &report)
{
    if (m_diaWinCtrl)
        m_diaWinCtrl->upPen(std::span<const std::uint8_t>(report.head.data(), report.length));
}

void OVService::beginFirmwareUpdate()
{
    if (m_cleanedUp)
        return;
    // An earlier phase's window that still shows its result gives way to
    // this one: one progress window per device.
    m_manager.supersedeResultWindow(m_devKey);
    m_platform.distributed.post(store::OVCFGQuitDNotification);
    if (!m_iapWinCtrl) {
        m_iapWinCtrl = std::make_unique<firmware::OVIAPWinCtrl>(m_platform, m_pName,
                                                                firmwareObservers(m_manager.windowObservers()));
    }
    m_iapWinCtrl->showWindow();
}

void OVService::endFirmwareUpdate(bool success)
{
    if (m_cleanedUp)
        return;
    if (success) {
        m_bPath.clear();
        m_bDigest.clear();
    }
    endPhase(m_platform, std::exchange(m_iapWinCtrl, nullptr), success);
    updateEnded();
}

void OVService::updateEnded()
{
    m_updating = false;
    if (m_cleanedUp)
        return;
    // A second boot program stays turned away while this one is served.
    std::vector<platform::HidDevice *> refused;
    std::vector<platform::HidDevice *> kept;
    for (platform::HidDevice *device : m_refused) {
        const bool bootProgram
            = device->property(QLatin1String(platform::kHidPrimaryUsagePage)).toLongLong() == kBootProgramPage;
        (bootProgram && m_isFirmwareUpdate ? kept : refused).push_back(device);
    }
    if (refused.empty())
        return;
    m_refused = std::move(kept);
    qCInfo(lcDriver, "%s: binding the other device of this model: the firmware update has ended",
        qUtf8Printable(m_devKey));
    for (platform::HidDevice *device : refused) {
        if (m_cleanedUp)
            return;
        m_manager.rebind(device);
    }
}

void OVService::firmwareUpdate(const QString &path, const QByteArray &checked)
{
    if (m_cleanedUp)
        return;
    m_bPath = path;
    m_bDigest = firmware::firmwareDigest(checked);
    m_updating = true;
    beginFirmwareUpdate();
    // Cleared before the switch: the device may leave and come back in its
    // boot program on this very service before the switch's reply is read,
    // and phase 2's flag set by then must stand.
    m_iapContinued = false;
    firmware::Tll_IapSwitchToBoot(
        *m_exchange, firmware::kInterface0C, [this, alive = std::weak_ptr<bool>(m_alive)](int switched) {
            if (!isAlive(alive))
                return;
            firmware::Tll_IapPostProgress(m_platform.runLoop, m_platform.local,
                switched ? firmware::kIapStageWaiting : firmware::kIapStageSwitchFailed, true, 0);
            afterIfAlive(kPhaseSettle, [this] {
                if (!m_iapContinued)
                    endFirmwareUpdate(false);
            });
        });
}

void OVService::resumeFirmwareUpdate()
{
    const QString path = m_bPath;
    const QByteArray digest = m_bDigest;
    // The device may have come back as another one of its key (another
    // product name, CPU or hardware version): the checks that its product
    // name turns on compare what it reports now.
    if (checksNeedFacts(false)) {
        readFactsThenFileStep(path, digest);
        return;
    }
    // On the next turn, as the binding's other steps: the check may alert.
    afterIfAlive(0, [this, path, digest] { firmwareFileStep(path, digest); });
}

bool OVService::checksNeedFacts(bool unknownOnly) const
{
    const firmware::ProductCapability capability = firmware::checkProductName(m_pName);
    const bool cpu = capability.supportCheckCPU || capability.supportCheckPenKind;
    const bool hardware = capability.supportCheckHardwareVersion;
    if (!unknownOnly)
        return cpu || hardware;
    return (cpu && !m_deviceInfo->cpuInfo()) || (hardware && m_deviceInfo->hdVer().isNull());
}

void OVService::readFactsThenFileStep(const QString &path, const QByteArray &checkedDigest)
{
    const std::weak_ptr<bool> alive = m_alive;
    m_deviceInfo->readFacts([this, alive, path, checkedDigest] {
        if (isAlive(alive))
            firmwareFileStep(path, checkedDigest);
    });
}

// Phase 2 from the start of its transfer until the result is shown. The
// transfer's continuation holds it: its result comes on a later turn also
// when the device has gone meanwhile (the exchange's cleanup ends what waits,
// and an acknowledgement read before the device went still counts).
struct OVService::TransferEnd
{
    platform::Platform &platform;
    OVManager &manager;
    std::weak_ptr<bool> managerAlive;
    QString devKey;
    QString path;
    QByteArray digest;
    // Dropped when the driver ends before the result: the window closes
    // with the service's.
    std::shared_ptr<firmware::OVIAPWinCtrl> window;
};

void OVService::restoreFirmwareUpdate(const QString &path, const QByteArray &checked)
{
    if (m_cleanedUp)
        return;
    if (m_restoring) {
        // One file at a time: a second would interleave its records with
        // the first one's.
        qCWarning(lcDriver, "%s: cannot start a firmware update: one is pending or running",
            qUtf8Printable(m_devKey));
        return;
    }
    m_updating = true;
    m_bPath = path;
    m_bDigest = firmware::firmwareDigest(checked);
    qCInfo(lcStdout, "restoreFirmwareUpdate after 3 second");
    m_iapContinued = true;
    m_restoring = true;
    beginFirmwareUpdate();
    firmware::Tll_IapPostProgress(m_platform.runLoop, m_platform.local, firmware::kIapStageWaiting, true, 0);
    afterIfAlive(kPhaseSettle, [this, checked] {
        m_transfer = std::make_shared<TransferEnd>(TransferEnd {
            m_platform, m_manager, m_manager.aliveToken(), m_devKey, m_bPath, m_bDigest, m_iapWinCtrl });
        const std::weak_ptr<bool> alive = m_alive;
        firmware::Tll_IapUpgrade(m_exchange, firmware::kInterface0C, checked,
            firmware::IapEnvironment { m_platform.runLoop, m_platform.local },
            [this, alive, transfer = m_transfer](int result) {
                if (isAlive(alive))
                    finishRestore(result == 1);
                else
                    transferEndedAfterCleanup(*transfer, result == 1);
            });
    });
}

void OVService::finishRestore(bool success)
{
    if (!m_restoring)
        return;
    m_restoring = false;
    m_transfer.reset();
    // Done at once: the device restarts right after its last record, and
    // its next boot-program start must ask for a file.
    if (success) {
        m_bPath.clear();
        m_bDigest.clear();
    }
    const std::shared_ptr<firmware::OVIAPWinCtrl> window = m_iapWinCtrl;
    const std::weak_ptr<bool> alive = m_alive;
    showTransferResult(m_platform, m_manager, m_devKey, window, success, [this, alive, window] {
        if (isAlive(alive) && m_iapWinCtrl == window)
            m_iapWinCtrl.reset();
    });
    updateEnded();
}

void OVService::restoreCutOff()
{
    // Once the transfer has started, its own result says which end it is:
    // the device may have acknowledged its last record in this very turn,
    // and the result, read on the next one, then finishes the update.
    if (m_transfer && !m_manager.isCleanedUp()) {
        m_restoring = false;
        m_transfer.reset();
        m_manager.transferOutstanding(m_devKey);
        return;
    }
    // Before it, the update fails where the user can see it; the window
    // stays until that end, which no longer needs the service. At the
    // driver's end the window closes with the service's.
    if (m_transfer)
        m_transfer->window.reset();
    finishRestore(false);
}

void OVService::transferEndedAfterCleanup(TransferEnd &transfer, bool success)
{
    // The driver's own end closes the window without a result.
    const std::shared_ptr<bool> managerAlive = transfer.managerAlive.lock();
    if (!managerAlive || transfer.manager.isCleanedUp())
        return;
    // The kept path was taken at the removal, before the result was known.
    // The window shows the result before a boot program that waited for it
    // supersedes the window.
    showTransferResult(
        transfer.platform, transfer.manager, transfer.devKey, std::exchange(transfer.window, nullptr), success, {});
    transfer.manager.transferEnded(transfer.devKey, transfer.path, transfer.digest, success);
}

void OVService::showTransferResult(platform::Platform &platform, OVManager &manager, const QString &devKey,
    const std::shared_ptr<firmware::OVIAPWinCtrl> &window, bool success, std::function<void()> closed)
{
    if (window)
        manager.setResultWindow(devKey, window);
    firmware::Tll_IapPostProgress(platform.runLoop, platform.local,
        success ? firmware::kIapStageCompleted : firmware::kIapStageFailed, !success, success ? 100 : 0);
    // Not the service's timer: the end comes also after the device has gone.
    // The driver's own end drops it with the manager's (the window closes).
    platform.modalRuns.defaultModeLoop().after(
        kPhaseSettle, &manager, [window, &platform, success, closed = std::move(closed)] {
            if (closed)
                closed();
            endPhase(platform, window, success);
        });
}

void OVService::enterBootProgram()
{
    m_deviceInfo->bootProgramEntered([this] { m_platform.distributed.post(store::OVCFGQuitDNotification); });
}

void OVService::showUpdateAlert()
{
    if (m_cleanedUp)
        return;
    if (m_prompting) {
        // One prompt per device: the open one answers for both.
        return;
    }
    if (!m_bootQueried) {
        // A resumed file refused before the boot program's queries ran: the
        // prompt shows what the device reports, so it is read first.
        enterBootProgram();
        return;
    }
    // The information text of the diagnostics window's update button, from a
    // controller that only fills it.
    firmware::OVDIAWinCtrl texts(m_platform, std::weak_ptr<firmware::FirmwareService>(), {}, false);
    texts.setupCpuInfo(m_deviceInfo->cpuInfo());
    texts.upHar(store::productNameWithDevkey(m_devKey), m_devKey);
    texts.setCchd(m_deviceInfo->hdVer());
    // The device may go, or the driver end, while the prompt is open; its
    // removal waits for the prompt, and these checks keep it that way.
    const std::weak_ptr<bool> alive = m_alive;
    const auto gone = [&alive] { return !isAlive(alive); };
    m_prompting = true;
    const int answer = m_platform.alerts.run(m_pName, texts.updateAlertMessage(),
                                             {m_platform.strings.text(QStringLiteral("OVD_OK")),
                                              m_platform.strings.text(QStringLiteral("OVD_CANCEL"))});
    if (gone())
        return;
    std::optional<QString> path;
    if (answer == 0) {
        platform::FilePanelOptions options;
        options.directory = QDir::homePath() + QStringLiteral("/Downloads");
        options.allowedSuffixes = {QStringLiteral("bin")};
        path = m_platform.filePanels.openFile(options);
        if (gone())
            return;
    }
    m_prompting = false;
    if (!path) {
        OVManager *manager = &m_manager;
        m_platform.runLoop.after(kPromptDelay, &m_manager, [manager] {
            manager->terminateDriver(QStringLiteral("firmware prompt cancelled"));
        });
        return;
    }
    // Not the firmware path yet: only a file that passes the checks becomes
    // it, and only then is it kept across a disconnection.
    afterIfAlive(kPromptDelay, [this, chosen = *path] {
        // A query that failed before the prompt left a fact unknown, which
        // the checks would refuse: the device is asked again first.
        if (checksNeedFacts(true))
            readFactsThenFileStep(chosen, QByteArray());
        else
            firmwareFileStep(chosen);
    });
}

void OVService::firmwareFileStep(const QString &path, const QByteArray &checkedDigest)
{
    // A fresh controller per file; the one before is done by now.
    m_promptCtrl = std::make_unique<firmware::OVDIAWinCtrl>(m_platform, m_firmwareLink,
                                                            firmwareObservers(m_manager.windowObservers()), false);
    m_promptCtrl->setupCpuInfo(m_deviceInfo->cpuInfo());
    m_promptCtrl->upHar(store::productNameWithDevkey(m_devKey), m_devKey);
    m_promptCtrl->setIsFirmwareUpdate(m_isFirmwareUpdate);
    m_promptCtrl->setCchd(m_deviceInfo->hdVer());
    m_promptCtrl->setBinstr(path);
    m_promptCtrl->setCheckedDigest(checkedDigest);
    // parseBin() may alert; the service is checked after it like after
    // every alert.
    const std::weak_ptr<bool> alive = m_alive;
    m_promptCtrl->parseBin();
    if (!isAlive(alive))
        return;
    if (m_promptCtrl && m_promptCtrl->bin_parseSuc())
        m_promptCtrl->checkProductName(true);
}

} // namespace driver
