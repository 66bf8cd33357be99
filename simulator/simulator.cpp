/*
 * Runs the driver against a parsed script and reports through SimOutput everything the simulated
 * platform sees it do. setScript turns the lines into steps: a Log step for each unreadable line,
 * one Start step before the first non-setup command, and a Run step per command. proceed and step
 * then work through them, either on the virtual clock, which advances to the end of each wait, or
 * by rescheduling themselves on the real run loop. installHooks ties the platform's hooks to the
 * output, and spin lets an alert or panel held open keep running later steps inside it. The
 * driver's end is reported once, through driverEnded.
 */
#include "simulator.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QSaveFile>

#include "driver/appdelegate.h"
#include "driver/ovhudalert.h"
#include "driver/ovmanager.h"
#include "driver/ovservice.h"
#include "platform/hid.h"
#include "platform/plist.h"
#include "platform/stringtable.h"
#include "platform/workspace.h"
#include "simoutput.h"
#include "store/ovmodels.h"
#include "store/ovpublicobject.h"

namespace driverapp {

namespace {

// One entry of the "DeviceUsagePairs" list: a map holding the usage page and the usage under the
// HID property keys.
QVariantMap usagePair(int page, int usage)
{
    return QVariantMap { { QLatin1String(platform::kHidDeviceUsagePage), page },
        { QLatin1String(platform::kHidDeviceUsage), usage } };
}

// Looks up the model's row in the store table. hidopen uses this to choose whose open result to
// set: Main takes the TevraM ids and M517 takes the M517V1 ids.
platform::VendorProduct vendorProductOf(store::Model model)
{
    const store::ModelRow &row = store::rowFor(model);
    return platform::VendorProduct { row.vendorId, row.productId };
}

} // namespace

// With real-time services, a separate Platform is built from the services' run loop, distributed
// centre and overlays, and every other part comes from the simulated platform. m_platform then
// points at that Platform; without services it points at the simulated one.
Simulator::Simulator(SimOutput &out, const QString &dataFolder, const RealTimeServices *realTime)
    : m_out(out)
    , m_realTime(realTime != nullptr)
    , m_sim(m_bus, QLatin1String(platform::kDriverBundleId), dataFolder)
{
    if (realTime) {
        m_services = *realTime;
        platform::Platform &sim = m_sim.platform();
        m_realPlatform.reset(new platform::Platform { { *m_services.runLoop, sim.local, *m_services.distributed,
                                                           sim.displays, sim.workspace, sim.defaults, sim.strings,
                                                           sim.alerts, sim.filePanels, sim.keyboard, sim.files, sim.modalRuns,
                                                           sim.dataFolder, sim.bundleId, m_services.overlays },
            sim.hid, sim.usb, sim.poster, sim.modifierTap });
        m_platform = m_realPlatform.get();
        // Held-back work follows the real loop.
        m_sim.modalRuns.setRunLoop(m_services.runLoop);
    } else {
        m_platform = &m_sim.platform();
    }
    // Output timestamps follow whichever run loop drives the run.
    m_out.setClock(&m_platform->runLoop);
    installHooks();
}

Simulator::~Simulator()
{
    // The driver first: its cleanup still reaches the hooks and the platform.
    m_delegate.reset();
    // Drops every timer registered under this object, such as the waits that step() schedules in
    // real time, so that none of them calls proceed on a destroyed simulator.
    m_platform->runLoop.cancelAll(this);
}

void Simulator::installHooks()
{
    // Only posts made through m_sim.distributed are printed. Posts from any other centre on the
    // bus pass unprinted.
    m_bus.setPostHook(
        [this](const platform::sim::SimDistributedCenter &poster, const platform::Notification &n) {
            if (&poster == &m_sim.distributed)
                m_out.notify(n);
        });
    m_sim.hid.setOutputHook([this](const platform::sim::SimHidDevice &device,
                                const platform::sim::SimHidDevice::OutputReport &report) {
        m_out.setReport(device.name(), report.type, report.reportId, report.bytes);
    });
    m_sim.usb.setRequestHook([this](const platform::sim::SimUsbBus::Request &request) {
        m_out.usb(request.device.vendorId, request.device.productId, request.request);
    });
    m_sim.poster.setHook([this](const platform::OVEvent &event) {
        m_out.post(event);
        // Printed is enough: a long real-time run would otherwise keep every event.
        m_sim.poster.clear();
    });
    m_sim.alerts.setHook([this](const platform::sim::ScriptedAlerts::Shown &shown) {
        m_out.alert(shown.title, shown.message);
    });
    m_sim.alerts.setClosedHook([this](const platform::sim::ScriptedAlerts::Shown &shown, int button) {
        m_out.alertClosed(shown.title, button);
    });
    m_sim.filePanels.setClosedHook([this](const std::optional<QString> &path) { m_out.panelClosed(path); });
    // Alerts and file panels share one spinner. When one of them is held open, it calls spin with
    // its hold time and a predicate that says whether it is still open.
    const auto spinner = [this](double seconds, const std::function<bool()> &open) { spin(seconds, open); };
    m_sim.alerts.setSpin(spinner);
    m_sim.filePanels.setSpin(spinner);
    m_sim.workspace.setHook([this](const QString &what, const QString &path) {
        if (what == QLatin1String("launch"))
            m_out.launch(path);
        else if (what == QLatin1String("open"))
            m_out.open(path);
    });
    m_sim.files.setHook(
        [this](const QString &path, const QByteArray &bytes) { m_out.write(relativeName(path), bytes); });
}

// For example, with the data folder "/tmp/x", the path "/tmp/x/.OVCFGS_1-2" is printed as
// ".OVCFGS_1-2".
QString Simulator::relativeName(const QString &path) const
{
    return QDir(m_platform->dataFolder).relativeFilePath(path);
}

void Simulator::setScript(const QStringList &lines)
{
    m_steps.clear();
    m_next = 0;
    bool startPlaced = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int number = int(i + 1);
        ParsedLine parsed = parseLine(lines[i], number);
        if (!parsed.error.isEmpty()) {
            m_steps.append(Step { StepKind::Log, Command(),
                QStringLiteral("script line %1: cannot read \"%2\": %3")
                    .arg(number)
                    .arg(lines[i].trimmed(), parsed.error) });
            continue;
        }
        if (!parsed.command)
            continue;
        if (!startPlaced && !isSetupCommand(parsed.command->kind)) {
            m_steps.append(Step { StepKind::Start, Command(), QString() });
            startPlaced = true;
        }
        m_steps.append(Step { StepKind::Run, *parsed.command, QString() });
    }
}

// Virtual time only: the whole script runs synchronously inside this call.
void Simulator::run()
{
    Q_ASSERT(!m_realTime);
    proceed();
}

// Real time only: the script begins once the real loop runs the posted turn.
void Simulator::start()
{
    Q_ASSERT(m_realTime);
    m_platform->runLoop.post([this] { proceed(); });
}

// Logged steps go straight on without moving the clock. After a Ran step, real time returns,
// because step has already scheduled the next proceed. Virtual time advances the clock to
// m_waitUntil, running every timer due on the way, and then checks whether the loop was asked to
// quit. Running out of steps leads to finish, unless the driver has already ended.
void Simulator::proceed()
{
    for (;;) {
        // An alert held open may have run later commands, and their waits,
        // inside it: the script's clock goes on to where they left it.
        if (!m_realTime && !m_terminated && !m_sim.runLoop.quitRequested()
            && m_sim.runLoop.now() < m_waitUntil) {
            m_sim.runLoop.advanceTo(m_waitUntil);
            noticeQuit();
            continue;
        }
        const StepDone done = step();
        if (done == StepDone::Nothing)
            break;
        if (done == StepDone::Logged)
            continue;
        if (m_realTime)
            return;
        m_sim.runLoop.advanceTo(m_waitUntil);
        noticeQuit();
    }
    if (!m_terminated)
        finish();
}

// The index moves on before the command executes, so steps that spin runs from inside this command
// take the following steps and never this one again.
Simulator::StepDone Simulator::step()
{
    if (m_terminated || m_next >= m_steps.size())
        return StepDone::Nothing;
    const Step step = m_steps[m_next++];
    double wait = 0;
    switch (step.kind) {
    case StepKind::Log:
        m_out.log(step.message);
        return StepDone::Logged;
    case StepKind::Start:
        startDriver();
        break;
    case StepKind::Run:
        wait = execute(step.command);
        break;
    }
    if (m_terminated)
        return StepDone::Nothing;
    // In real time the next proceed follows either after the wait or as a fresh posted turn, never
    // directly on the current stack.
    if (m_realTime) {
        // Whatever is due now runs before the next command: posted turns
        // come first in the event queue.
        if (wait > 0)
            m_platform->runLoop.after(wait, this, [this] { proceed(); });
        else
            m_platform->runLoop.post([this] { proceed(); });
        return StepDone::Ran;
    }
    // Negative waits count as zero. m_waitUntil is an absolute virtual time and not a duration.
    m_waitUntil = m_sim.runLoop.now() + std::max(0.0, wait);
    return StepDone::Ran;
}

// Returns when the dialog closes, the driver ends, or the hold time has passed; the caller then
// gives the queued answer.
void Simulator::spin(double seconds, const std::function<bool()> &open)
{
    if (m_realTime) {
        // A real nested loop, as a modal window runs one; the script's own
        // timers go on inside it.
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            // Checks every 10 ms whether the dialog has closed or the driver has ended. The
            // deadline timer ends the nested loop after `seconds`, truncated to whole
            // milliseconds.
            if (!open() || m_terminated)
                loop.quit();
        });
        deadline.start(int(seconds * 1000));
        check.start(10);
        loop.exec();
        return;
    }
    // For example, an alert held for 5 s opens at t=10 while the script waits until 18. The clock
    // advances to 15, the loop sees now >= closes and returns, and proceed later advances the
    // remaining time to 18.
    const double closes = m_sim.runLoop.now() + seconds;
    const auto goOn = [&] { return open() && !m_terminated && !m_sim.runLoop.quitRequested(); };
    while (goOn()) {
        const double now = m_sim.runLoop.now();
        if (now >= closes)
            return;
        if (m_waitUntil > now) {
            // A wait that passes the deadline stops there; its rest goes on
            // once the alert has been answered.
            m_sim.runLoop.advanceTo(std::min(m_waitUntil, closes), goOn);
            continue;
        }
        if (m_next >= m_steps.size()) {
            // The script has ended: the answer still comes at its time.
            m_sim.runLoop.advanceTo(closes, goOn);
            return;
        }
        // Runs the next script step inside the dialog. If that step is a wait, it sets
        // m_waitUntil, and the next iteration advances the clock toward it.
        step();
    }
}

// modalRuns decides whether the event runs now or is held until an open alert or panel has closed.
void Simulator::deliverDeviceEvent(std::function<void()> fn)
{
    m_platform->modalRuns.deliver(std::move(fn));
}

// Runs at most once. A script made only of setup commands still starts the driver here, and in
// virtual time everything due then runs. In real time the driver keeps running afterwards. In
// virtual time all remaining work is drained, and a driver still running is ended with "end of
// script".
void Simulator::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (!m_started) {
        startDriver();
        if (!m_realTime) {
            m_sim.runLoop.drain();
            noticeQuit();
        }
    }
    if (m_realTime || m_terminated)
        return;
    m_sim.runLoop.drain();
    noticeQuit();
    if (!m_terminated)
        terminate(QStringLiteral("end of script"));
}

void Simulator::noticeQuit()
{
    // The driver ends through its delegate; a bare request to end the run
    // loop still ends the run, and says so.
    if (!m_terminated && m_sim.runLoop.quitRequested())
        driverEnded(QStringLiteral("run loop ended"));
}

// Idempotent through m_started. The delegate runs on m_platform, reports its end through
// driverEnded, and sends notices, window changes and progress to the output before launching.
void Simulator::startDriver()
{
    if (m_started)
        return;
    m_started = true;
    m_delegate = std::make_unique<driver::AppDelegate>(*m_platform);
    m_delegate->setTerminationHandler([this](const QString &reason) { driverEnded(reason); });
    m_delegate->setWindowObservers({ [this](const QString &text) { m_out.notice(text); },
        [this](const QString &name, bool shown) { m_out.window(name, shown); },
        [this](int stage, const QString &text, double value, bool determinate) {
            m_out.progress(stage, text, value, determinate);
        } });
    m_delegate->applicationDidFinishLaunching();
}

// Prints the exit line once, whichever path reports the end first.
void Simulator::driverEnded(const QString &reason)
{
    if (m_terminated)
        return;
    m_terminated = true;
    m_out.exit(reason);
}

// A running delegate that is not already terminating is asked to end. If its termination is held
// by an open alert, nothing more happens here; otherwise driverEnded is called, and it does
// nothing if the delegate has already reported. With no delegate, or one already terminating, the
// end is reported here and the run loop is asked to quit with 0.
void Simulator::terminate(const QString &reason)
{
    if (m_terminated)
        return;
    if (m_delegate && !m_delegate->isTerminating()) {
        m_delegate->terminate(reason);
        // Asked during an alert: the driver ends, and reports it, once the
        // alert has been answered and its caller gone on.
        if (m_delegate->isTerminationHeld())
            return;
        // A delegate always reports its end; this only covers one that did not.
        driverEnded(reason);
        return;
    }
    driverEnded(reason);
    m_platform->runLoop.quit(0);
}

void Simulator::scriptLog(const Command &command, const QString &why)
{
    m_out.log(QStringLiteral("script line %1: %2").arg(command.line).arg(why));
}

// Only Wait yields a non-zero result; every other command finishes at the current time.
double Simulator::execute(const Command &c)
{
    switch (c.kind) {
    case CommandKind::Display:
        m_sim.displays.setDisplay(c.display);
        break;
    case CommandKind::Undisplay: {
        // Refuses unknown ids with a script log instead of passing them to removeDisplay.
        const auto displays = m_sim.displays.displays();
        const bool known = std::any_of(displays.cbegin(), displays.cend(),
            [&](const platform::DisplayInfo &d) { return d.id == c.display.id; });
        if (!known)
            scriptLog(
                c, QStringLiteral("cannot remove display %1: there is no such display").arg(c.display.id));
        else
            m_sim.displays.removeDisplay(c.display.id);
        break;
    }
    // There are three cases. A fixed front application is set directly. "front window" needs the
    // real-time activeWindow service, and when it is present the workspace reads the front
    // application from it from then on.
    case CommandKind::Front:
        if (!c.followWindow)
            m_sim.workspace.setFront(platform::FrontApplication { c.bundleId, c.processName });
        else if (!m_services.activeWindow)
            scriptLog(c, QStringLiteral("cannot follow the active window: only with --sim-devices"));
        else
            m_sim.workspace.setFrontSource(m_services.activeWindow);
        break;
    case CommandKind::Default:
        m_sim.defaults.setValue(c.key, c.value);
        break;
    case CommandKind::Config:
        writeConfig(c);
        break;
    case CommandKind::Connect:
        connect(c);
        break;
    case CommandKind::Report: {
        // An interface counts as connected from its connect command onwards, even while its
        // delivery is still held.
        if (!m_interfaceKeys.contains(c.iface)) {
            scriptLog(c, QStringLiteral("cannot send report to %1: no such interface").arg(c.iface));
            break;
        }
        // Within the bound on what an alert holds, as a device's reads are.
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(c.bytes.constData());
        const platform::sim::SimHidDevice *device = m_sim.hid.device(c.iface);
        // Asks the device whether it would keep this report while a dialog holds input, so that
        // modalRuns can treat it the way a device's reads are treated.
        const bool kept
            = device && device->keepsWhileHeld(std::span<const std::uint8_t>(bytes, size_t(c.bytes.size())));
        m_platform->modalRuns.deliverReport(
            &m_reportSources[c.iface], c.iface,
            [this, iface = c.iface, report = c.bytes] {
                const auto *bytes = reinterpret_cast<const std::uint8_t *>(report.constData());
                m_sim.hid.report(iface, std::span<const std::uint8_t>(bytes, size_t(report.size())));
            },
            kept);
        break;
    }
    case CommandKind::Remove:
        remove(c);
        break;
    case CommandKind::Modifiers:
        m_sim.modifierTap.inject(c.keyCode, c.flags);
        break;
    case CommandKind::Notify: {
        const platform::Notification n { c.name, c.object, c.value.toMap() };
        // In real time the notification goes through the services' inject, which does not print
        // it; otherwise it goes onto the in-process bus.
        if (m_realTime)
            m_services.inject(n);
        else
            m_bus.inject(n);
        break;
    }
    case CommandKind::Wait:
        return c.seconds;
    case CommandKind::Dump:
        dump(c);
        break;
    case CommandKind::HidOpen:
        // The open result has an effect only before the driver has opened its HID managers, so
        // once the driver has started the command is refused.
        if (m_started) {
            scriptLog(c, QStringLiteral("cannot set the open result: the driver has opened its managers"));
            break;
        }
        m_sim.hid.setOpenResult(
            vendorProductOf(c.manager == HidManagerName::Main ? store::Model::TevraM : store::Model::M517V1),
            c.code);
        break;
    case CommandKind::Running:
        m_sim.workspace.setRunning(c.bundleId, c.count);
        break;
    case CommandKind::Languages:
        m_sim.defaults.setPreferredLanguages(c.languages);
        // The string table is rebuilt so that later lookups use the new language order.
        m_sim.strings = platform::StringTable(c.languages);
        break;
    case CommandKind::Pointer:
        m_sim.displays.setPointer(c.point);
        break;
    case CommandKind::Alert:
        m_sim.alerts.queueAnswer(c.button, c.heldOpen);
        break;
    case CommandKind::FilePanel:
        m_sim.filePanels.queueAnswer(c.path, c.heldOpen);
        break;
    case CommandKind::Quit:
        terminate(QStringLiteral("quit request"));
        break;
    case CommandKind::Defaults:
        m_out.defaults(m_sim.defaults.all());
        break;
    case CommandKind::Press: {
        // Pressing needs a started driver with a manager; a missing window or control is only
        // logged.
        driver::OVManager *manager = m_delegate ? m_delegate->manager() : nullptr;
        if (!manager || !manager->pressControl(c.window, c.control))
            scriptLog(c, QStringLiteral("cannot press %1 of %2: no such open window or control")
                             .arg(c.control, c.window));
        break;
    }
    }
    return 0;
}

// Interface names must be unique. The bookkeeping is updated right away, while the device event
// itself may be held back by an open dialog.
void Simulator::connect(const Command &c)
{
    if (m_interfaceKeys.contains(c.iface)) {
        scriptLog(
            c, QStringLiteral("cannot connect %1: an interface of that name is connected").arg(c.iface));
        return;
    }
    QVariantList pairs;
    for (const UsagePair &pair : c.pairs)
        pairs.append(usagePair(pair.page, pair.usage));
    QVariantMap properties {
        { QLatin1String(platform::kHidVendorID), c.vendorId },
        { QLatin1String(platform::kHidProductID), c.productId },
        { QLatin1String(platform::kHidPrimaryUsagePage), c.page },
        { QLatin1String(platform::kHidPrimaryUsage), c.usage },
        { QLatin1String(platform::kHidDeviceUsagePairs), pairs },
    };
    if (c.product)
        properties.insert(QLatin1String(platform::kHidProduct), *c.product);
    // The USB device is there before its first interface, as on the bus:
    // the M517 V1's start command looks it up while binding.
    const bool firstOfDevice = m_keyInterfaces[c.key]++ == 0;
    m_interfaceKeys.insert(c.iface, c.key);
    deliverDeviceEvent([this, firstOfDevice, c, properties] {
        if (firstOfDevice)
            m_sim.usb.addDevice(c.vendorId, c.productId);
        m_sim.hid.connect(c.iface, properties);
    });
}

// The reverse of connect: the last interface of a key also removes its count entry and, after the
// HID removal, its USB device.
void Simulator::remove(const Command &c)
{
    const auto it = m_interfaceKeys.find(c.iface);
    if (it == m_interfaceKeys.end()) {
        scriptLog(c, QStringLiteral("cannot remove %1: no such interface").arg(c.iface));
        return;
    }
    const QString key = it.value();
    m_interfaceKeys.erase(it);
    const bool lastOfDevice = --m_keyInterfaces[key] == 0;
    if (lastOfDevice)
        m_keyInterfaces.remove(key);
    deliverDeviceEvent([this, lastOfDevice, key, iface = c.iface] {
        m_sim.hid.remove(iface);
        if (lastOfDevice) {
            int vendor = 0;
            int product = 0;
            // The command carries only the interface name, so the ids are read back from the
            // stored key. Its return value is ignored, and an unresolved key leaves both ids at 0.
            resolveDevice(key, &vendor, &product);
            m_sim.usb.removeDevice(vendor, product);
        }
    });
}

// Writes the value as an XML plist to <dataFolder>/.OVCFGS_<key>, creating the folder first.
// QSaveFile replaces the file only on commit, and any failure is logged with its reason.
void Simulator::writeConfig(const Command &c)
{
    const QString folder = m_platform->dataFolder;
    const QString path = folder + QStringLiteral("/.OVCFGS_") + c.key;
    QString why;
    const auto bytes = platform::plist::write(c.value, platform::plist::Format::Xml, &why);
    if (!bytes) {
        scriptLog(c, QStringLiteral("cannot write %1: %2").arg(path, why));
        return;
    }
    QSaveFile file(path);
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size()
        || !file.commit()) {
        scriptLog(c, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
}

// Prints the configuration list of the key's service, or a null value when there is no driver,
// manager, service, store or list.
void Simulator::dump(const Command &c)
{
    QVariant value;
    driver::OVManager *manager = m_delegate ? m_delegate->manager() : nullptr;
    if (driver::OVService *service = manager ? manager->service(c.key) : nullptr) {
        if (store::OVPublicObject *store = service->configMan()) {
            if (const auto &configuration = store->configurationList())
                value = *configuration;
        }
    }
    m_out.config(c.key, value);
}

} // namespace driverapp
