/*
 * Binds KDE's output-management global and every output-device global on a Wayland connection,
 * keeping one Device per device global whose position, transform, scale, EDID, name and modes are
 * filled in by protocol events as they arrive. outputs() turns the enabled, named devices whose
 * current mode has a size into laid-out DisplayOutputs. setRotation builds one configuration that
 * repositions every lit device and transforms the chosen one, applies it, waits for the
 * compositor's verdict and then for the device to report its new transform. Listener data points
 * into std::list elements, whose addresses stay put while other elements are added or erased.
 * Observers are told later after any event on the connection and after a rotation.
 */
#include "kdeoutputmanagement.h"

#include <cstring>
#include <list>

#include <wayland-client.h>

#include "platform/linux/wayland/outputlayout.h"
#include "platform/linux/wayland/waylandconnection.h"

#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-management-v2-client-protocol.h"

namespace platform::native {

namespace {

// Version 2 of the device names its connector.
constexpr uint32_t kDeviceVersion = 2;
// Bound at the lower of this and the version the compositor offers.
constexpr uint32_t kManagementVersion = 1;

struct Mode
{
    // The proxy identifies the mode: current_mode is matched against it by pointer.
    kde_output_device_mode_v2 *proxy = nullptr;
    QSize pixels;
};

struct Device
{
    uint32_t globalName = 0;
    kde_output_device_v2 *proxy = nullptr;
    QString name;
    QByteArray edid;
    bool enabled = false;
    QPoint position;
    qint32 transform = 0;
    double scale = 1.0;
    kde_output_device_mode_v2 *currentMode = nullptr;
    // A list, so the element handed to a mode's listener keeps its address when more modes arrive.
    std::list<Mode> modes;

    // The size comes from the current mode's pixels, scale and the given transform; a current mode
    // not yet among the device's modes gives an empty size at the device's position.
    QRect layoutRect(qint32 withTransform) const
    {
        for (const Mode &mode : modes) {
            if (mode.proxy == currentMode)
                return QRect(position, layoutSize(mode.pixels, scale, quint32(withTransform)));
        }
        return QRect(position, QSize());
    }
};

} // namespace

struct KdeOutputManagement::State
{
    std::unique_ptr<WaylandConnection> connection;
    kde_output_management_v2 *management = nullptr;
    // A list for the same reason as modes: each Device's address is its listener's data.
    std::list<Device> devices;
    OutputObservers observers;
    bool changed = false;

    // The body runs before the members are destroyed, so every proxy is destroyed while the
    // connection still exists.
    ~State()
    {
        for (Device &device : devices)
            destroyDevice(device);
        if (management)
            kde_output_management_v2_destroy(management);
    }

    static void destroyDevice(Device &device)
    {
        for (Mode &mode : device.modes)
            kde_output_device_mode_v2_destroy(mode.proxy);
        kde_output_device_v2_destroy(device.proxy);
    }

    static const kde_output_device_mode_v2_listener kModeListener;
    static const kde_output_device_v2_listener kDeviceListener;
};

const kde_output_device_mode_v2_listener KdeOutputManagement::State::kModeListener {
    .size = [](void *data, kde_output_device_mode_v2 *, int32_t width,
                int32_t height) { static_cast<Mode *>(data)->pixels = QSize(width, height); },
    .refresh = [](void *, kde_output_device_mode_v2 *, int32_t) {},
    .preferred = [](void *, kde_output_device_mode_v2 *) {},
    .removed = [](void *data, kde_output_device_mode_v2 *) { static_cast<Mode *>(data)->pixels = QSize(); },
};

// Of the geometry event only the position and transform are kept; the physical size, make and
// model are ignored.
const kde_output_device_v2_listener KdeOutputManagement::State::kDeviceListener {
    .geometry =
        [](void *data, kde_output_device_v2 *, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char *,
            const char *, int32_t transform) {
            auto *device = static_cast<Device *>(data);
            device->position = QPoint(x, y);
            device->transform = transform;
        },
    .current_mode = [](void *data, kde_output_device_v2 *,
                        kde_output_device_mode_v2 *mode) { static_cast<Device *>(data)->currentMode = mode; },
    .mode =
        [](void *data, kde_output_device_v2 *, kde_output_device_mode_v2 *proxy) {
            auto *device = static_cast<Device *>(data);
            // The mode's listener is added straight away so its size event reaches this element.
            device->modes.push_back(Mode { proxy, {} });
            kde_output_device_mode_v2_add_listener(proxy, &kModeListener, &device->modes.back());
        },
    .done = [](void *, kde_output_device_v2 *) {},
    .scale = [](void *data, kde_output_device_v2 *,
                 wl_fixed_t factor) { static_cast<Device *>(data)->scale = wl_fixed_to_double(factor); },
    .edid
    = [](void *data, kde_output_device_v2 *,
          const char *raw) { static_cast<Device *>(data)->edid = QByteArray::fromBase64(QByteArray(raw)); },
    .enabled = [](void *data, kde_output_device_v2 *,
                   int32_t enabled) { static_cast<Device *>(data)->enabled = enabled != 0; },
    .uuid = [](void *, kde_output_device_v2 *, const char *) {},
    .serial_number = [](void *, kde_output_device_v2 *, const char *) {},
    .eisa_id = [](void *, kde_output_device_v2 *, const char *) {},
    .capabilities = [](void *, kde_output_device_v2 *, uint32_t) {},
    .overscan = [](void *, kde_output_device_v2 *, uint32_t) {},
    .vrr_policy = [](void *, kde_output_device_v2 *, uint32_t) {},
    .rgb_range = [](void *, kde_output_device_v2 *, uint32_t) {},
    .name = [](void *data, kde_output_device_v2 *,
                const char *name) { static_cast<Device *>(data)->name = QString::fromUtf8(name); },
};

std::unique_ptr<KdeOutputManagement> KdeOutputManagement::connect(QString *why)
{
    auto state = std::make_unique<State>();
    // The callbacks capture the raw pointer; they are held by the connection inside this State, so
    // they cannot outlive it.
    State *raw = state.get();
    const bool connected = WaylandConnection::connect(state->connection,
        {},
        [raw](wl_registry *registry, uint32_t name, const char *interface, uint32_t version) {
            State *state = raw;
            // Only the first management global is bound; later ones are ignored.
            if (std::strcmp(interface, kde_output_management_v2_interface.name) == 0 && !state->management) {
                state->management = static_cast<kde_output_management_v2 *>(wl_registry_bind(registry, name,
                    &kde_output_management_v2_interface, std::min(version, kManagementVersion)));
            } else if (std::strcmp(interface, kde_output_device_v2_interface.name) == 0) {
                // Each device global gets its own Device, and the listener is attached right after
                // the bind so none of its events are missed.
                state->devices.emplace_back();
                state->devices.back().globalName = name;
                Device &device = state->devices.back();
                device.proxy = static_cast<kde_output_device_v2 *>(wl_registry_bind(
                    registry, name, &kde_output_device_v2_interface, std::min(version, kDeviceVersion)));
                kde_output_device_v2_add_listener(device.proxy, &State::kDeviceListener, &device);
            }
            state->changed = true;
        },
        why);
    if (!connected)
        return nullptr;
    // Only device globals are handled on removal: their mode and device proxies are destroyed and
    // the Device erased. Removal of anything else is ignored.
    state->connection->onGlobalRemove([raw](uint32_t name) {
        State *state = raw;
        for (auto it = state->devices.begin(); it != state->devices.end(); ++it) {
            if (it->globalName == name) {
                State::destroyDevice(*it);
                state->devices.erase(it);
                state->changed = true;
                return;
            }
        }
    });
    // The globals, then each device's first state.
    if (!state->management) {
        *why = QStringLiteral("the compositor offers no KDE output management");
        // Without management no output can be turned, so the connection is given up; the State and
        // its proxies go with it.
        return nullptr;
    }
    // Cleared so that only changes made after connecting are marked.
    state->changed = false;
    state->connection->onEvents([raw] {
        // Any event of a device may change what outputs() says.
        raw->observers.notifyLater();
    });
    state->connection->watch(QStringLiteral("the outputs of KDE's output management"));
    return std::unique_ptr<KdeOutputManagement>(new KdeOutputManagement(std::move(state)));
}

KdeOutputManagement::KdeOutputManagement(std::unique_ptr<State> state)
    : m_state(std::move(state))
{ }

KdeOutputManagement::~KdeOutputManagement() = default;

QList<DisplayOutput> KdeOutputManagement::outputs() const
{
    QList<DisplayOutput> outputs;
    for (const Device &device : m_state->devices) {
        const QRect rect = device.layoutRect(device.transform);
        // Disabled devices, devices without a sized current mode and devices with no name never
        // become outputs.
        if (!device.enabled || rect.isEmpty() || device.name.isEmpty())
            continue;
        DisplayOutput output;
        output.connector = device.name;
        output.edid = device.edid;
        output.geometry = rect;
        output.rotation = degreesFromTransform(quint32(device.transform));
        outputs.append(output);
    }
    return outputs;
}

bool KdeOutputManagement::setRotation(const QString &connector, int degrees, QString *why)
{
    State &state = *m_state;
    // laid and lit are parallel: entry i of one is entry i of the other, so planTurn's index and
    // placed positions index lit. Unlike outputs(), unnamed devices are included here.
    QList<LaidOutput> laid;
    std::vector<Device *> lit;
    for (Device &device : state.devices) {
        const QRect rect = device.layoutRect(device.transform);
        if (!device.enabled || rect.isEmpty())
            continue;
        laid.append({ device.name, rect, quint32(device.transform) });
        lit.push_back(&device);
    }
    const std::optional<Turn> turn = planTurn(laid, connector, degrees);
    if (!turn) {
        *why = QStringLiteral("the compositor shows no output %1").arg(connector);
        return false;
    }
    Device &turned = *lit[size_t(turn->index)];
    const qint32 newTransform = qint32(turn->transform);

    kde_output_configuration_v2 *config = kde_output_management_v2_create_configuration(state.management);
    // Every lit device gets the position planTurn chose, since turning one output can change its
    // size and the layout around it.
    for (size_t i = 0; i < lit.size(); ++i) {
        kde_output_configuration_v2_position(
            config, lit[i]->proxy, turn->placed.at(qsizetype(i)).x(), turn->placed.at(qsizetype(i)).y());
    }
    kde_output_configuration_v2_transform(config, turned.proxy, newTransform);
    enum class Outcome { Waiting, Applied, Failed };
    Outcome outcome = Outcome::Waiting;
    // The listener's data is the local outcome, which outlives the dispatch below; the
    // configuration is destroyed before the function returns.
    static const kde_output_configuration_v2_listener listener {
        .applied
        = [](void *data, kde_output_configuration_v2 *) { *static_cast<Outcome *>(data) = Outcome::Applied; },
        .failed
        = [](void *data, kde_output_configuration_v2 *) { *static_cast<Outcome *>(data) = Outcome::Failed; },
    };
    kde_output_configuration_v2_add_listener(config, &listener, &outcome);
    kde_output_configuration_v2_apply(config);
    // If the dispatch ends with the outcome still Waiting, the compositor is reported as not
    // answering.
    state.connection->dispatchUntil([&outcome] { return outcome != Outcome::Waiting; });
    kde_output_configuration_v2_destroy(config);
    if (outcome != Outcome::Applied) {
        *why = outcome == Outcome::Failed ? QStringLiteral("the compositor refused")
                                          : QStringLiteral("the compositor did not answer");
        return false;
    }
    // The device's new state follows.
    // Looked up afresh: a device that goes meanwhile leaves the list.
    const kde_output_device_v2 *proxy = turned.proxy;
    const auto turnedNow = [&state, proxy, newTransform] {
        for (const Device &device : state.devices) {
            if (device.proxy == proxy)
                return device.transform == newTransform;
        }
        // A device that has gone counts as done, so the wait does not hang on it.
        return true;
    };
    // The roundtrip after the transform arrives lets the rest of the device's new state come in
    // before observers are told.
    if (!state.connection->dispatchUntil(turnedNow) || !state.connection->roundtrip()) {
        *why = QStringLiteral("the compositor did not tell the new state");
        return false;
    }
    state.observers.notifyLater();
    return true;
}

void KdeOutputManagement::onChanged(std::function<void()> callback)
{
    m_state->observers.add(std::move(callback));
}

} // namespace platform::native
