/*
 * Controls the diagnostics window, which shows the device's product, versions, CPU, pen and the
 * latest pen report. It also takes a firmware file from the user's choice to the FirmwareService.
 * The service is held weakly, and each deferred step (button click, timer, alert, file panel,
 * device reply) first checks the shared m_alive flag, which the destructor clears. Work still
 * queued when the controller goes away then does nothing. When no QApplication exists, texts live
 * only in m_texts and press() runs clicks on the next turn. An update runs clickFU, its alert and
 * the open panel, parseBin, then after kCheckDelay checkProductName(true), checkProductModel and
 * ciphertextAlgoCheckFw, and finally firmwareUpdate or restoreFirmwareUpdate; any refusal ends in
 * showCheckAlert.
 */
#include "ovdiawinctrl.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <QSysInfo>

#include "firmware/deviceinfo.h"
#include "firmware/firmwarelog.h"
#include "firmware/ovdiabuttonview.h"
#include "firmware/ovdiaview.h"
#include "platform/alerts.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/modalruns.h"
#include "platform/notificationcenter.h"
#include "platform/platform.h"
#include "platform/runloop.h"
#include "platform/strings.h"
#include "platform/userdefaults.h"
#include "platform/workspace.h"
#include "store/diainfo.h"
#include "store/ovpublicdefine.h"

namespace firmware {

namespace {

// Points.
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 400;
constexpr int kMargin = 24;
constexpr int kRow = 26;
constexpr int kButtonGap = 10;

// True only for a widget application; under a QCoreApplication or QGuiApplication no window is
// built and the controller keeps texts only.
bool canMakeWindows()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

// The operating system's version as three numbers; 0 where it gives none.
std::array<int, 3> systemVersion()
{
    // "14.2" gives {14, 2, 0}; a non-numeric part gives 0 through toInt.
    std::array<int, 3> version{};
    const QStringList parts = QSysInfo::productVersion().split(QLatin1Char('.'));
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        version[size_t(i)] = parts[i].toInt();
    return version;
}

// Where a label sits in the two-column band.
struct Outlet
{
    const char *name;
    int column; // 0 left, 1 right
    int row;
};
// The fields, in the band: the device on the left, the pen on the right.
constexpr Outlet kOutlets[] = {
    {"hProTF", 0, 0}, {"hDevTF", 0, 1}, {"hHavTF", 0, 2}, {"hFivTF", 0, 3}, {"lbCPU", 0, 4},
    {"lbPen", 0, 5},  {"eSyvTF", 0, 6}, {"eDrvTF", 0, 7}, {"pCoXTF", 1, 0}, {"pCoYTF", 1, 1},
    {"pPreTF", 1, 2}, {"pTiXTF", 1, 3}, {"pTiYTF", 1, 4},
};

struct ButtonFace
{
    const char *identifier;
    const char *titleKey;
    bool bright; // DTB2/DTBH2, else DTB1/DTBH1
};
// The order is the index order of m_bViews and of the cases in clickButton: 0 download, 1 update,
// 2 instructions, 3 log, 4 close.
constexpr ButtonFace kButtons[] = {
    {"bView1", "OVD_B_FD", true}, {"bView2", "OVD_B_FU", true}, {"bView3", "OVD_B_FUI", false},
    {"bView4", "OVD_B_OLD", true}, {"bView5", "OVD_B_CL", false},
};

} // namespace

OVDIAWinCtrl::OVDIAWinCtrl(platform::Platform &platform, std::weak_ptr<FirmwareService> delegate,
                           FirmwareWindowObservers observers, bool withWindow)
    : m_platform(platform)
    , m_delegate(std::move(delegate))
    , m_observers(std::move(observers))
    , m_withWindow(withWindow)
{
    // A controller made without a window builds nothing, reads no versions and observes no
    // notification; press then refuses every control.
    if (!withWindow)
        return;
    // What the layout's loading does.
    m_logPath = firmware::diagnosisLogPath(QDir::homePath());
    m_datas.clear();
    if (canMakeWindows())
        buildWindow();
    // The fields are set even without widgets; setField keeps them in m_texts.
    const auto version = systemVersion();
    setField(QStringLiteral("eSyvTF"), format(QStringLiteral("OVE_SYV"), {QString::number(version[0]),
                                                                         QString::number(version[1]),
                                                                         QString::number(version[2])}));
    setField(QStringLiteral("eDrvTF"),
             format(QStringLiteral("OVE_DRV"), {QStringLiteral(OV_SHORT_VERSION), QStringLiteral(OV_BUNDLE_VERSION)}));
    // Needs the delegate: with no service the version fields stay empty.
    upVer();
    // Registered under `this`; the destructor removes it by that key.
    m_platform.distributed.observe(store::OVUI_DeviceDisconnect_Hide_Noti, this,
                                   [this](const platform::Notification &n) { deviceDisconnectHideUI(n); });
}

// The flag is cleared before anything else, so a callback run during this teardown, such as an
// observer called by orderOut, finds the controller gone.
OVDIAWinCtrl::~OVDIAWinCtrl()
{
    *m_alive = false;
    m_platform.distributed.removeObserver(this);
    // Drops the timers `later` queued under `this`.
    m_platform.modalRuns.defaultModeLoop().cancelAll(this);
    orderOut();
}

void OVDIAWinCtrl::buildWindow()
{
    // m_window owns the view; the labels and buttons are its children and are deleted with it, so
    // m_labels and m_bViews point into it.
    auto view = std::make_unique<OVDIAView>();
    view->setObjectName(windowName());
    view->setWindowTitle(text(QStringLiteral("OVD_DIA_TT")));
    view->setAccessibleName(text(QStringLiteral("OVD_DIA_TT")));
    view->setFixedSize(kWindowWidth, kWindowHeight);
    auto *title = new QLabel(text(QStringLiteral("OVD_DIA_TT")), view.get());
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSize(15);
    title->setFont(titleFont);
    title->setGeometry(kMargin, 0, kWindowWidth - 2 * kMargin, OVDIAView::kBandTop);
    // (640 - 3 * 24) / 2 = 284 points; the right column starts at 24 + 284 + 24 = 332.
    const int columnWidth = (kWindowWidth - 3 * kMargin) / 2;
    for (const Outlet &outlet : kOutlets) {
        auto *label = new QLabel(view.get());
        label->setObjectName(QLatin1String(outlet.name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Row r lies at kBandTop + 12 + r * 26.
        label->setGeometry(kMargin + outlet.column * (columnWidth + kMargin), OVDIAView::kBandTop + 12 + outlet.row * kRow,
                           columnWidth, kRow);
        m_labels.insert(QLatin1String(outlet.name), label);
    }
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        m_bViews[i] = new OVDIAButtonView(QLatin1String(kButtons[i].identifier),
                                          text(QLatin1String(kButtons[i].titleKey)), kButtons[i].bright, view.get());
    }
    // Four gaps of 10 points plus the five button widths; the row is centred but never starts left
    // of the margin.
    int buttonsWidth = int(m_bViews.size() - 1) * kButtonGap;
    for (const auto &button : m_bViews)
        buttonsWidth += button->width();
    int x = std::max(kMargin, (kWindowWidth - buttonsWidth) / 2);
    for (size_t i = 0; i < m_bViews.size(); ++i) {
        OVDIAButtonView *button = m_bViews[i];
        // Centred vertically in the bottom band.
        const int y = kWindowHeight - OVDIAView::kBandBottom + (OVDIAView::kBandBottom - button->height()) / 2;
        button->move(x, y);
        x += button->width() + kButtonGap;
        // The button's click reaches the controller on the next turn.
        std::weak_ptr<bool> alive = m_alive;
        // `this` as context ends the connection when the controller dies; the QPointer covers a
        // button deleted before the posted task runs.
        connect(button, &QAbstractButton::clicked, this, [this, alive, button] {
            m_platform.runLoop.post([this, alive, pointer = QPointer<OVDIAButtonView>(button)] {
                if (auto a = alive.lock(); a && *a && pointer)
                    clickButtonView(pointer);
            });
        });
    }
    // The keyboard order is the buttons' order.
    for (size_t i = 1; i < m_bViews.size(); ++i)
        QWidget::setTabOrder(m_bViews[i - 1], m_bViews[i]);
    view->installEventFilter(this);
    m_window = std::move(view);
}

bool OVDIAWinCtrl::eventFilter(QObject *watched, QEvent *event)
{
    // Ignoring the event keeps the window from closing itself; the close then takes the same
    // posted way as the Close button.
    if (m_window && watched == m_window.get() && event->type() == QEvent::Close) {
        // Ordered out by desDia on the next turn, which also drops this
        // controller; the driver runs on.
        event->ignore();
        clickClose();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QString OVDIAWinCtrl::text(const QString &key) const
{
    return m_platform.strings.text(key);
}

QString OVDIAWinCtrl::format(const QString &key, const QStringList &arguments) const
{
    return platform::formatText(text(key), arguments);
}

// The text is kept whether or not a label exists, so fieldText works without widgets.
void OVDIAWinCtrl::setField(const QString &outlet, const QString &text)
{
    m_texts.insert(outlet, text);
    if (QLabel *label = m_labels.value(outlet)) {
        label->setText(text);
        label->setAccessibleName(text);
    }
}

QString OVDIAWinCtrl::fieldText(const QString &outlet) const
{
    return m_texts.value(outlet);
}

void OVDIAWinCtrl::later(double seconds, std::function<void(OVDIAWinCtrl &)> fn)
{
    std::weak_ptr<bool> alive = m_alive;
    // The device's timers: due while an alert is open, they run after it.
    m_platform.modalRuns.defaultModeLoop().after(seconds, this, [this, alive, fn = std::move(fn)] {
        if (auto a = alive.lock(); a && *a)
            fn(*this);
    });
}

bool OVDIAWinCtrl::runAlert(const QString &message, const QStringList &buttons)
{
    // The alert runs its own loop, during which this controller may be destroyed; the weak flag
    // tells afterward.
    const std::weak_ptr<bool> alive = m_alive;
    {
        const platform::ModalRuns::Owner owner(&m_platform.modalRuns, this);
        // The owner marks the modal run as this controller's for as long as the alert is open.
        m_platform.alerts.run(m_pName, message, buttons);
    }
    // Closed unanswered as the program ends: what its OK leads to (a page in
    // the browser, the file panel) would only follow it on the way out.
    const std::shared_ptr<bool> a = alive.lock();
    return a && *a && !m_platform.modalRuns.isEnding();
}

bool OVDIAWinCtrl::runOpenPanel(const platform::FilePanelOptions &options, std::optional<QString> *path)
{
    const std::weak_ptr<bool> alive = m_alive;
    {
        const platform::ModalRuns::Owner owner(&m_platform.modalRuns, this);
        *path = m_platform.filePanels.openFile(options);
    }
    const std::shared_ptr<bool> a = alive.lock();
    // False only when the controller is gone; a cancelled panel returns true with `path` left
    // nullopt.
    return a && *a;
}

void OVDIAWinCtrl::showWindow()
{
    // m_shown is updated by setFirmwareWindowShown; m_window is null without widgets.
    setFirmwareWindowShown(m_window.get(), windowName(), m_shown, true, m_observers);
}

void OVDIAWinCtrl::orderOut()
{
    setFirmwareWindowShown(m_window.get(), windowName(), m_shown, false, m_observers);
}

void OVDIAWinCtrl::upHar(const QString &productName, const QString &devKey)
{
    m_pName = productName;
    m_devKey = devKey;
    setField(QStringLiteral("hProTF"), format(QStringLiteral("OVH_PRO"), {productName}));
    // The text after the last "-" of the key, as a number: "x-y-1234" shows 1234, and a
    // non-numeric tail shows 0.
    const qint64 productId = devKey.split(QLatin1Char('-')).last().toLongLong();
    setField(QStringLiteral("hDevTF"), format(QStringLiteral("OVH_DEV"), {QString::number(productId)}));
    m_cur_PM = store::productModelWithDevkey(devKey);
}

void OVDIAWinCtrl::upPen(std::span<const std::uint8_t> report)
{
    const auto values = decodePenValues(report);
    // An undecodable report changes no field and is not kept for the diagnosis log.
    if (!values)
        return;
    setField(QStringLiteral("pCoXTF"), format(QStringLiteral("OVP_COX"), {QString::number(values->x)}));
    setField(QStringLiteral("pCoYTF"), format(QStringLiteral("OVP_COY"), {QString::number(values->y)}));
    setField(QStringLiteral("pPreTF"), format(QStringLiteral("OVP_PRE"), {QString::number(values->pressure)}));
    setField(QStringLiteral("pTiXTF"), format(QStringLiteral("OVP_TIX"), {QString::number(values->tiltX)}));
    setField(QStringLiteral("pTiYTF"), format(QStringLiteral("OVP_TIY"), {QString::number(values->tiltY)}));
    m_datas.append(report);
}

void OVDIAWinCtrl::upVer()
{
    auto service = m_delegate.lock();
    if (!service)
        return;
    // Brings the driver's windows to the front; the driver runs already.
    if (m_window)
        m_window->activateWindow();
    // While an update runs, the window shows the values the update's queries read and sends
    // nothing to the device.
    if (service->isUpdating()) {
        // Nothing may come between the update's requests: the window shows
        // what the update's own queries read.
        DeviceInfo &info = service->deviceInfo();
        versionsRead(info.hdVer(), info.fwVer(), info.cpuInfo());
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    service->deviceInfo().readVersions(
        [this, alive](const QString &hdVer, const QString &fwVer) {
            if (auto a = alive.lock(); a && *a)
                versionsRead(hdVer, fwVer, std::nullopt);
        },
        askedBy(m_alive));
}

void OVDIAWinCtrl::versionsRead(const QString &hdVer, const QString &fwVer, const std::optional<CpuInfo> &known)
{
    // Kept for the hardware version check of a later file.
    m_cchd = hdVer;
    setField(QStringLiteral("hHavTF"), format(QStringLiteral("OVH_HAV"), {hdVer}));
    setField(QStringLiteral("hFivTF"), format(QStringLiteral("OVH_FIV"), {fwVer}));
    // Refreshes only m_capability; no file is checked here.
    checkProductName(false);
    if (m_capability.hasFx) {
        if (known) {
            m_cpuInfo = known;
            showCpuAndPen();
        } else {
            later(kCpuQueryDelay, [](OVDIAWinCtrl &ctrl) { ctrl.requestCpuInfo(); });
        }
        return;
    }
    // Without a capability code the CPU is shown as CP1 and the pen as that of code 0.
    setField(QStringLiteral("lbCPU"), format(QStringLiteral("OVH_CPU"), {QStringLiteral("CP1")}));
    const QString pen = store::penForPen(0, m_cur_PM);
    setField(QStringLiteral("lbPen"), format(QStringLiteral("OVH_PEN"), {pen.isNull() ? QString() : pen}));
}

QString OVDIAWinCtrl::cpuName() const
{
    const QString name = m_cpuInfo ? store::cpuForCpu(m_cpuInfo->cpu) : QString();
    // A null name becomes an empty non-null string, so callers can test isEmpty and format
    // receives "".
    return name.isNull() ? QString(QLatin1String("")) : name;
}

QString OVDIAWinCtrl::penName() const
{
    const QString name = m_cpuInfo ? store::penForPen(m_cpuInfo->pen, m_cur_PM) : QString();
    return name.isNull() ? QString(QLatin1String("")) : name;
}

void OVDIAWinCtrl::requestCpuInfo()
{
    auto service = m_delegate.lock();
    if (!service)
        return;
    if (service->isUpdating()) {
        m_cpuInfo = service->deviceInfo().cpuInfo();
        showCpuAndPen();
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    // The handler is installed before the request is sent and replaces any earlier handler.
    service->deviceInfo().setRequestCpuInfoComplete([this, alive](const std::optional<CpuInfo> &info) {
        if (auto a = alive.lock(); !a || !*a)
            return;
        m_cpuInfo = info;
        showCpuAndPen();
    });
    service->deviceInfo().requestCpuInfo(askedBy(m_alive));
}

void OVDIAWinCtrl::showCpuAndPen()
{
    const QString cpu = cpuName();
    // An empty CPU name leaves the field blank rather than showing a label with nothing after it.
    setField(QStringLiteral("lbCPU"), cpu.isEmpty() ? QString() : format(QStringLiteral("OVH_CPU"), {cpu}));
    setField(QStringLiteral("lbPen"), format(QStringLiteral("OVH_PEN"), {penName()}));
}

void OVDIAWinCtrl::clickButtonView(OVDIAButtonView *button)
{
    if (!button)
        return;
    // The loop has no break; the buttons are distinct, so at most one index matches.
    for (size_t i = 0; i < m_bViews.size(); ++i) {
        if (button == m_bViews[i])
            clickButton(int(i));
    }
}

void OVDIAWinCtrl::clickButton(int index)
{
    switch (index) {
    case 0:
        clickFD();
        break;
    case 1:
        clickFU();
        break;
    case 2:
        clickFUI();
        break;
    case 3:
        clickOLD();
        break;
    case 4:
        clickClose();
        break;
    default:
        break;
    }
}

bool OVDIAWinCtrl::press(const QString &control)
{
    if (!m_withWindow)
        return false;
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        if (control != QLatin1String(kButtons[i].identifier))
            continue;
        // With widgets click() emits clicked, which posts the handler to the next turn; without
        // them `later` with 0 seconds takes the same turn.
        if (m_bViews[i]) {
            m_bViews[i]->click();
        } else {
            // Without widgets the click takes the same way: the next turn.
            later(0, [i](OVDIAWinCtrl &ctrl) { ctrl.clickButton(int(i)); });
        }
        return true;
    }
    return false;
}

void OVDIAWinCtrl::clickFD()
{
    if (m_capability.hasFx) {
        const QString cpu = cpuName();
        const QString pen = penName();
        const QString hintKey =
            downloadHintKey(m_capability.supportCheckCPU, m_capability.supportCheckPenKind, cpu, pen);
        // No hint key means no alert; an alert closed by the controller's end or the program's
        // stops the browser from opening.
        if (!hintKey.isNull()
            && !runAlert(format(hintKey, downloadHintArguments(hintKey, m_cur_PM, cpu, pen)),
                         {text(QStringLiteral("OVD_OK"))})) {
            return;
        }
    }
    m_platform.workspace.open(firmwareDownloadUrl(m_platform.defaults.preferredLanguages()));
}

QString OVDIAWinCtrl::updateAlertMessage() const
{
    UpdateAlertTexts texts;
    texts.info = text(QStringLiteral("DIA_Alert_Info"));
    texts.proLabel = text(QStringLiteral("DIA_Alert_PRO"));
    texts.product = m_pName;
    texts.cpuLabel = text(QStringLiteral("DIA_Alert_CPU"));
    texts.cpu = cpuName();
    texts.havLabel = text(QStringLiteral("DIA_Alert_HAV"));
    texts.hardware = m_cchd;
    texts.penLabel = text(QStringLiteral("DIA_Alert_PEN"));
    texts.pen = penName();
    texts.tip = text(QStringLiteral("OVF_TIP"));
    return updateAlertText(texts);
}

bool OVDIAWinCtrl::mayStartUpdate() const
{
    auto service = m_delegate.lock();
    if (!service)
        return false;
    // Asked again in ciphertextAlgoCheckFw, since an update may begin while this one's alert or
    // panel is open.
    if (service->mayStartUpdate(this))
        return true;
    qCWarning(lcFirmware, "%s: cannot start a firmware update: one is pending or running", qUtf8Printable(m_devKey));
    return false;
}

void OVDIAWinCtrl::clickFU()
{
    if (!mayStartUpdate())
        return;
    if (!runAlert(updateAlertMessage(), {text(QStringLiteral("OVD_OK"))}))
        return;
    platform::FilePanelOptions options;
    // The panel starts in the home folder's Downloads and offers only "bin" files.
    options.directory = QDir::homePath() + QStringLiteral("/Downloads");
    options.allowedSuffixes = {QStringLiteral("bin")};
    std::optional<QString> path;
    // A cancelled panel or a controller gone during it ends the click.
    if (!runOpenPanel(options, &path) || !path)
        return;
    m_binstr = *path;
    parseBin();
    // A name that fails to parse has already shown its alert in parseBin.
    if (m_bin_parseSuc)
        later(kCheckDelay, [](OVDIAWinCtrl &ctrl) { ctrl.checkProductName(true); });
}

void OVDIAWinCtrl::clickFUI()
{
    m_platform.workspace.open(firmwareInstructionsUrl());
}

void OVDIAWinCtrl::clickOLD()
{
    // The reports are cleared only after a successful append, so a failed write keeps them.
    const QByteArray text = diagnosisLogAppend(m_datas);
    QString why;
    if (!m_platform.files.append(m_logPath, text, &why)) {
        // Kept for the next try.
        qCWarning(lcFirmware, "%s: cannot write diagnosis log %s: %s", qUtf8Printable(m_devKey),
                  qUtf8Printable(m_logPath), qUtf8Printable(why));
        return;
    }
    m_datas.clear();
    // Opens the folder that holds the log, not the log itself.
    m_platform.workspace.open(QFileInfo(m_logPath).absolutePath());
}

void OVDIAWinCtrl::clickClose()
{
    // Captures the delegate, not `this`: desDia drops this controller, and the posted task must
    // still reach the service.
    std::weak_ptr<FirmwareService> delegate = m_delegate;
    m_platform.runLoop.post([delegate] {
        if (auto service = delegate.lock())
            service->desDia();
    });
}

void OVDIAWinCtrl::deviceDisconnectHideUI(const platform::Notification &)
{
    clickClose();
}

void OVDIAWinCtrl::parseBin()
{
    m_bin_parseSuc = true;
    const std::optional<FirmwareName> name = firmware::parseBin(m_binstr);
    // On failure m_binName keeps the fields of the previous file.
    if (!name) {
        m_bin_parseSuc = false;
        showCheckAlert();
        return;
    }
    m_binName = *name;
}

void OVDIAWinCtrl::checkProductName(bool goOn)
{
    // Reset first, so a lost service leaves no flags from an earlier device.
    m_capability = ProductCapability{};
    auto service = m_delegate.lock();
    if (!service)
        return;
    m_capability = firmware::checkProductName(service->pName());
    // versionsRead passes false and only needs the flags.
    if (!goOn)
        return;
    if (m_capability.refusesAll) {
        showCheckAlert();
        return;
    }
    checkProductModel();
}

void OVDIAWinCtrl::checkProductModel()
{
    FirmwareDevice device;
    if (auto service = m_delegate.lock())
        device.pName = service->pName();
    device.cur_PM = m_cur_PM;
    device.cchd = m_cchd;
    device.cpuInfo = m_cpuInfo;
    const FirmwareVerdict verdict = firmware::checkProductModel(m_binName, m_capability, device);
    if (verdict != FirmwareVerdict::Passed) {
        qCInfo(lcFirmware, "%s: cannot use firmware file %s: %s", qUtf8Printable(m_devKey), qUtf8Printable(m_binstr),
               qUtf8Printable(verdictReason(verdict)));
        showCheckAlert();
        return;
    }
    ciphertextAlgoCheckFw();
}

void OVDIAWinCtrl::ciphertextAlgoCheckFw()
{
    // Read once: the bytes checked here are the ones the transfer sends.
    platform::ReadError error = platform::ReadError::None;
    // A read that returns more than kMaxFirmwareFileLength bytes is reported as FileTooLarge by
    // ciphertextAlgoCheckFw.
    const std::optional<QByteArray> file = m_platform.files.read(m_binstr, kMaxFirmwareFileLength + 1, &error);
    FirmwareVerdict verdict = FirmwareVerdict::FileUnreadable;
    if (file)
        verdict = firmware::ciphertextAlgoCheckFw(*file);
    else if (error == platform::ReadError::TooLarge)
        verdict = FirmwareVerdict::FileTooLarge;
    // A non-empty digest demands the same bytes as the file that passed before.
    if (verdict == FirmwareVerdict::Passed && !m_checkedDigest.isEmpty()
        && firmwareDigest(*file) != m_checkedDigest)
        verdict = FirmwareVerdict::ChangedSinceChecked;
    if (verdict != FirmwareVerdict::Passed) {
        const QString line = checkLogLine(verdict);
        // Only the three checksum verdicts print a line on standard output.
        if (!line.isNull())
            qCInfo(lcStdout, "%s", qUtf8Printable(line));
        qCInfo(lcFirmware, "%s: cannot use firmware file %s: %s", qUtf8Printable(m_devKey), qUtf8Printable(m_binstr),
               qUtf8Printable(verdictReason(verdict)));
        showCheckAlert();
        return;
    }
    auto service = m_delegate.lock();
    // Another update may have begun while this one's alert or panel was open.
    if (!service || !mayStartUpdate())
        return;
    // Picks the service call for this controller's kind of update.
    if (m_isFirmwareUpdate) {
        service->restoreFirmwareUpdate(m_binstr, *file);
    } else {
        service->firmwareUpdate(m_binstr, *file);
    }
}

void OVDIAWinCtrl::showCheckAlert(const QString &message)
{
    // A null message shows the generic refusal text.
    if (!runAlert(message.isNull() ? text(QStringLiteral("OVE_CCC")) : message, {text(QStringLiteral("OVD_OK"))}))
        return;
    auto service = m_delegate.lock();
    // The path and the prompt are those of an update that has begun
    // meanwhile, which this refusal must leave alone.
    if (!service || !service->mayStartUpdate(this))
        return;
    // Clears the path so the refused file is not used; in the boot program the prompt for a file
    // is shown again.
    service->setBPath(QString());
    if (m_isFirmwareUpdate)
        service->showUpdateAlert();
}

} // namespace firmware
