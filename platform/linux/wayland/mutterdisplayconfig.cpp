/*
 * Reads the display state of GNOME's compositor over the session bus, turns it into outputs, and
 * applies a rotation by sending a whole new layout back. stateFromReply unpacks a GetCurrentState
 * reply into a MutterState. outputsFromMutterState and mutterConfigTurned derive outputs and a
 * turned layout from that state through the outputlayout helpers. Bus holds the connection, the
 * state as last read and the observers. connect reads the state once, blocking, before it
 * subscribes to MonitorsChanged, and each later signal starts an asynchronous re-read. setRotation
 * reads again, converts the turned configs to wire structs, calls ApplyMonitorsConfig with the
 * fresh serial, then reads back before it notifies.
 */
#include "mutterdisplayconfig.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaObject>
#include <QObject>

#include "platform/linux/linuxlog.h"
#include "platform/linux/wayland/outputlayout.h"

// ApplyMonitorsConfig's logical monitors, a(iiduba(ssa{sv})), as types that
// QtDBus can marshal.
namespace platform::native::mutterwire {

// One monitor inside a logical monitor of the call, marshalled as (ssa{sv}). setRotation always
// leaves its property map empty.
struct MonitorChoice
{
    QString connector;
    QString modeId;
    QVariantMap properties;
};

// The fields stand in the order they are marshalled, matching (iiduba(ssa{sv})).
struct LogicalMonitor
{
    qint32 x = 0;
    qint32 y = 0;
    double scale = 1.0;
    quint32 transform = 0;
    bool primary = false;
    QList<MonitorChoice> monitors;
};

// The stream order must follow the signature exactly. A reordered field would send a struct whose
// member types do not match what the method expects.
QDBusArgument &operator<<(QDBusArgument &arg, const MonitorChoice &monitor)
{
    arg.beginStructure();
    arg << monitor.connector << monitor.modeId << monitor.properties;
    arg.endStructure();
    return arg;
}

// qDBusRegisterMetaType needs a demarshaller as well as a marshaller, even though these structs
// are only ever sent.
const QDBusArgument &operator>>(const QDBusArgument &arg, MonitorChoice &monitor)
{
    arg.beginStructure();
    arg >> monitor.connector >> monitor.modeId >> monitor.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const LogicalMonitor &monitor)
{
    arg.beginStructure();
    arg << monitor.x << monitor.y << monitor.scale << monitor.transform << monitor.primary << monitor.monitors;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, LogicalMonitor &monitor)
{
    arg.beginStructure();
    arg >> monitor.x >> monitor.y >> monitor.scale >> monitor.transform >> monitor.primary >> monitor.monitors;
    arg.endStructure();
    return arg;
}

} // namespace platform::native::mutterwire

// These declarations let QVariant::fromValue carry the structs. The qDBusRegisterMetaType calls in
// connect must still run before a list of them is marshalled.
Q_DECLARE_METATYPE(platform::native::mutterwire::MonitorChoice)
Q_DECLARE_METATYPE(platform::native::mutterwire::LogicalMonitor)

namespace platform::native {

namespace {

const QString kService = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString kPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
const QString kInterface = QStringLiteral("org.gnome.Mutter.DisplayConfig");
// What GetCurrentState answers: serial, monitors, logical monitors, properties.
const QString kStateSignature
    = QStringLiteral("ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv}");
// ApplyMonitorsConfig's method: the new layout holds until the session ends.
constexpr quint32 kMethodTemporary = 1;
// This is also the default when the state's properties carry no layout-mode.
constexpr quint32 kLayoutModeLogical = 1;
// A compositor that takes longer than this to answer is taken as not
// answering (milliseconds).
constexpr int kCallTimeoutMs = 2000;

// Any error reply, or any reply whose signature differs from kStateSignature, gives nullopt, so
// the fixed argument indices and stream reads below can rely on that shape. If several modes of a
// monitor are marked is-current, the last one wins. If none is, the mode id and size stay empty.
std::optional<MutterState> stateFromReply(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != kStateSignature)
        return std::nullopt;
    const QList<QVariant> args = reply.arguments();
    MutterState state;
    state.serial = args.at(0).toUInt();

    const QDBusArgument monitors = args.at(1).value<QDBusArgument>();
    monitors.beginArray();
    while (!monitors.atEnd()) {
        MutterMonitor monitor;
        monitors.beginStructure();
        // The first beginStructure opens the monitor and the second opens its (ssss) identity.
        monitors.beginStructure();
        monitors >> monitor.connector >> monitor.vendor >> monitor.product >> monitor.serial;
        monitors.endStructure();
        monitors.beginArray();
        // Every mode has to be streamed out in full, even the ones that are not current, to keep
        // the argument positioned on the next field.
        while (!monitors.atEnd()) {
            QString id;
            qint32 width = 0;
            qint32 height = 0;
            double refresh = 0;
            double preferredScale = 0;
            QList<double> scales;
            QVariantMap properties;
            monitors.beginStructure();
            monitors >> id >> width >> height >> refresh >> preferredScale >> scales >> properties;
            monitors.endStructure();
            if (properties.value(QStringLiteral("is-current")).toBool()) {
                monitor.currentModeId = id;
                monitor.currentModePixels = QSize(width, height);
            }
        }
        monitors.endArray();
        // The trailing a{sv} of each monitor holds is-builtin.
        QVariantMap properties;
        monitors >> properties;
        monitors.endStructure();
        monitor.builtin = properties.value(QStringLiteral("is-builtin")).toBool();
        state.monitors.append(monitor);
    }
    monitors.endArray();

    const QDBusArgument logical = args.at(2).value<QDBusArgument>();
    logical.beginArray();
    while (!logical.atEnd()) {
        MutterLogicalMonitor one;
        qint32 x = 0;
        qint32 y = 0;
        logical.beginStructure();
        // After the five scalars comes the a(ssss) of the monitors shown. Only their connector is
        // kept.
        logical >> x >> y >> one.scale >> one.transform >> one.primary;
        logical.beginArray();
        while (!logical.atEnd()) {
            QString connector, vendor, product, serial;
            logical.beginStructure();
            logical >> connector >> vendor >> product >> serial;
            logical.endStructure();
            one.connectors.append(connector);
        }
        logical.endArray();
        // These properties are read only to advance past them before endStructure.
        QVariantMap properties;
        logical >> properties;
        logical.endStructure();
        one.position = QPoint(x, y);
        state.logicalMonitors.append(one);
    }
    logical.endArray();

    const QVariantMap properties = qdbus_cast<QVariantMap>(args.at(3));
    state.layoutMode = properties.value(QStringLiteral("layout-mode"), kLayoutModeLogical).toUInt();
    return state;
}

// Takes the first monitor with that connector. The pointer points into state.monitors and stays
// valid only while that list is unchanged.
const MutterMonitor *monitorOn(const MutterState &state, const QString &connector)
{
    for (const MutterMonitor &monitor : state.monitors) {
        if (monitor.connector == connector)
            return &monitor;
    }
    return nullptr;
}

// A logical monitor's place in the layout; null size when it shows no
// monitor with a current mode.
QRect layoutRect(const MutterState &state, const MutterLogicalMonitor &logical, quint32 transform)
{
    // Only the first connector's mode sizes a logical monitor. For example, mode 3840x2160 at
    // scale 2 with transform 1 gives 1080x1920 in logical layout mode. In physical mode (2) the
    // scale counts as 1, giving 2160x3840.
    const MutterMonitor *first = logical.connectors.isEmpty() ? nullptr : monitorOn(state, logical.connectors.first());
    if (!first || first->currentModePixels.isEmpty())
        return QRect(logical.position, QSize());
    const double scale = state.layoutMode == kLayoutModeLogical ? logical.scale : 1.0;
    return QRect(logical.position, layoutSize(first->currentModePixels, scale, transform));
}

} // namespace

// Logical monitors with an empty rect (no current mode) are skipped, so there can be fewer outputs
// than logical monitors. A non-empty rect implies at least one connector, so first() is reached
// only with one present. builtin is filled in later by outputs().
QList<DisplayOutput> outputsFromMutterState(const MutterState &state)
{
    QList<DisplayOutput> outputs;
    for (const MutterLogicalMonitor &logical : state.logicalMonitors) {
        const QRect rect = layoutRect(state, logical, logical.transform);
        if (rect.isEmpty())
            continue;
        DisplayOutput output;
        output.connector = logical.connectors.first();
        output.geometry = rect;
        output.rotation = degreesFromTransform(logical.transform);
        output.primary = logical.primary;
        outputs.append(output);
    }
    return outputs;
}

// laid holds one entry per logical monitor in the same order, so turn->placed.at(i) lines up with
// state.logicalMonitors.at(i). value(0) gives an empty connector for a logical monitor with no
// monitors.
std::optional<QList<MutterLogicalMonitorConfig>> mutterConfigTurned(
    const MutterState &state, const QString &connector, int degrees)
{
    QList<LaidOutput> laid;
    for (const MutterLogicalMonitor &logical : state.logicalMonitors)
        laid.append({ logical.connectors.value(0), layoutRect(state, logical, logical.transform), logical.transform });
    // A mirrored logical monitor turns as a whole.
    const std::optional<Turn> turn = planTurn(laid, connector, degrees);
    // A turned logical monitor with no current mode has no size to swap, so it gives nullopt.
    if (!turn || laid.at(turn->index).rect.isEmpty())
        return std::nullopt;

    QList<MutterLogicalMonitorConfig> configs;
    // ApplyMonitorsConfig takes the whole layout, so every logical monitor is rebuilt at its
    // possibly shifted place, not only the turned one.
    for (qsizetype i = 0; i < state.logicalMonitors.size(); ++i) {
        const MutterLogicalMonitor &logical = state.logicalMonitors.at(i);
        MutterLogicalMonitorConfig config;
        config.position = turn->placed.at(i).topLeft();
        config.scale = logical.scale;
        config.transform = i == turn->index ? turn->transform : logical.transform;
        config.primary = logical.primary;
        for (const QString &name : logical.connectors) {
            const MutterMonitor *monitor = monitorOn(state, name);
            // Monitors without a current mode are left out. A logical monitor left with none is
            // dropped from the config altogether.
            if (monitor && !monitor->currentModeId.isEmpty())
                config.monitors.append({ name, monitor->currentModeId });
        }
        if (!config.monitors.isEmpty())
            configs.append(config);
    }
    return configs;
}

// The session bus side: the state as last read, re-read after each
// MonitorsChanged signal.
class MutterDisplayConfig::Bus : public QObject
{
    Q_OBJECT

public:
    explicit Bus(QDBusConnection connection)
        : m_connection(std::move(connection))
    { }

    // m_state is replaced only when a reply reads, so outputs() keeps serving the last good state
    // after a failed read.
    QDBusConnection m_connection;
    MutterState m_state;
    OutputObservers m_observers;

    QDBusMessage stateCall() const
    {
        return QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCurrentState"));
    }

    // Bounded by kCallTimeoutMs: a compositor that hangs leaves the old state.
    bool readNow(QString *why)
    {
        // Blocks the calling thread for at most kCallTimeoutMs.
        const QDBusMessage reply = m_connection.call(stateCall(), QDBus::Block, kCallTimeoutMs);
        const std::optional<MutterState> state = stateFromReply(reply);
        // On failure m_state is left alone and *why holds the bus error text or, for a reply of
        // unexpected shape, the signature that came back.
        if (!state) {
            *why = reply.type() == QDBusMessage::ErrorMessage
                ? reply.errorMessage()
                : QStringLiteral("its state does not read (%1)").arg(reply.signature());
            return false;
        }
        m_state = *state;
        return true;
    }

public Q_SLOTS:
    // The re-read is asynchronous, so the signal never blocks the event loop. The watcher is
    // parented to this Bus and deletes itself once finished. A failed read only logs and keeps the
    // old state, and observers are not told.
    void monitorsChanged()
    {
        auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(stateCall(), kCallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
            watcher->deleteLater();
            const std::optional<MutterState> state = stateFromReply(watcher->reply());
            if (!state) {
                qCWarning(lcLinux, "cannot read the displays from GNOME's compositor: %s",
                          qPrintable(watcher->error().message()));
                return;
            }
            m_state = *state;
            // Signals in quick succession start several reads, but notifyLater merges every
            // notification made before the queued call runs into one.
            m_observers.notifyLater();
        });
    }
};

// Refuses when the session bus is down or nobody owns the service name. If the isServiceRegistered
// call itself fails, its reply value reads false.
std::unique_ptr<MutterDisplayConfig> MutterDisplayConfig::connect(QString *why)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService).value()) {
        *why = QStringLiteral("no GNOME compositor on the session bus");
        return nullptr;
    }
    // Registers the structs and their lists so that QVariant::fromValue(wire) in setRotation
    // marshals as a(iiduba(ssa{sv})).
    qDBusRegisterMetaType<mutterwire::MonitorChoice>();
    qDBusRegisterMetaType<QList<mutterwire::MonitorChoice>>();
    qDBusRegisterMetaType<mutterwire::LogicalMonitor>();
    qDBusRegisterMetaType<QList<mutterwire::LogicalMonitor>>();
    auto owner = std::make_unique<Bus>(bus);
    QString cause;
    // Reads once, blocking, so a returned object always holds a state that was actually read.
    if (!owner->readNow(&cause)) {
        *why = QStringLiteral("GNOME's compositor does not tell its displays: %1").arg(cause);
        return nullptr;
    }
    // Subscribes only after the first read. The slot is named by SLOT(), which depends on Q_OBJECT
    // and the moc include at the end.
    bus.connect(kService, kPath, kInterface, QStringLiteral("MonitorsChanged"), owner.get(),
                SLOT(monitorsChanged()));
    // The constructor is private, so std::make_unique cannot reach it here.
    return std::unique_ptr<MutterDisplayConfig>(new MutterDisplayConfig(std::move(owner)));
}

MutterDisplayConfig::MutterDisplayConfig(std::unique_ptr<Bus> bus)
    : m_bus(std::move(bus))
{
}

MutterDisplayConfig::~MutterDisplayConfig() = default;

// builtin comes from the monitor on each output's connector, which is the first connector of its
// logical monitor.
QList<DisplayOutput> MutterDisplayConfig::outputs() const
{
    QList<DisplayOutput> outputs = outputsFromMutterState(m_bus->m_state);
    for (DisplayOutput &output : outputs) {
        if (const MutterMonitor *monitor = monitorOn(m_bus->m_state, output.connector))
            output.builtin = monitor->builtin;
    }
    return outputs;
}

bool MutterDisplayConfig::setRotation(const QString &connector, int degrees, QString *why)
{
    // Mutter refuses a layout made from a state older than its own: read it
    // afresh first.
    if (!m_bus->readNow(why))
        return false;
    // nullopt also covers degrees that are not 0, 90, 180 or 270, and a logical monitor without a
    // current mode.
    const auto configs = mutterConfigTurned(m_bus->m_state, connector, degrees);
    if (!configs) {
        *why = QStringLiteral("GNOME's compositor shows no monitor on %1").arg(connector);
        return false;
    }
    QList<mutterwire::LogicalMonitor> wire;
    for (const MutterLogicalMonitorConfig &config : *configs) {
        mutterwire::LogicalMonitor one;
        one.x = config.position.x();
        one.y = config.position.y();
        one.scale = config.scale;
        one.transform = config.transform;
        one.primary = config.primary;
        for (const auto &[name, mode] : config.monitors)
            one.monitors.append({ name, mode, {} });
        wire.append(one);
    }
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ApplyMonitorsConfig"));
    // The arguments are the serial of the fresh read, method 1 (temporary), the logical monitors,
    // and an empty properties map.
    call << m_bus->m_state.serial << kMethodTemporary << QVariant::fromValue(wire) << QVariantMap();
    const QDBusMessage reply = m_bus->m_connection.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        *why = QStringLiteral("GNOME's compositor refused: %1").arg(reply.errorMessage());
        return false;
    }
    // Reads back so outputs() shows the applied layout before true is returned, rather than
    // waiting for the asynchronous re-read that MonitorsChanged starts.
    if (!m_bus->readNow(why))
        return false;
    m_bus->m_observers.notifyLater();
    return true;
}

// Callbacks are kept for the object's lifetime. There is no way to remove one.
void MutterDisplayConfig::onChanged(std::function<void()> callback)
{
    m_bus->m_observers.add(std::move(callback));
}

} // namespace platform::native

#include "mutterdisplayconfig.moc"
