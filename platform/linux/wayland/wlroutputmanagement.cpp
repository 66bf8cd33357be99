/*
 * Lists the compositor's outputs and rotates one of them through the wlroots output-management
 * protocol. State binds the output manager, the xdg-output manager and every wl_output. The
 * wl_output and xdg_output events make up the layout that outputs() reports and that rotations are
 * planned from; the manager's heads serve only to write a configuration. Listeners set `changed`,
 * and after events are dispatched from the main loop the observers are notified once.
 * setRotation() plans a new layout, applies a complete configuration, waits for the compositor's
 * verdict, then waits until the output's own events show the turn.
 */
#include "wlroutputmanagement.h"

#include <cstring>
#include <list>
#include <vector>

#include <wayland-client.h>

#include "platform/linux/wayland/outputlayout.h"
#include "platform/linux/wayland/waylandconnection.h"

#include "wlr-output-management-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace platform::native {

namespace {

// Version 2 adds make, model and serial number; later ones add nothing read
// here.
constexpr uint32_t kManagerVersion = 2;
// wl_output 4 names the output; xdg_output 2 does too, for older ones.
constexpr uint32_t kOutputVersion = 4;
constexpr uint32_t kXdgOutputManagerVersion = 3;

// An output as every client sees it: wl_output's transform and current mode,
// xdg_output's place and size in the layout.
struct Output
{
    // The registry name, matched when the global is removed.
    uint32_t globalName = 0;
    wl_output *proxy = nullptr;
    // Null until an xdg-output manager is bound; describe() creates it then.
    zxdg_output_v1 *xdg = nullptr;
    QString name;
    qint32 transform = 0;
    QSize modePixels;
    QPoint position;
    QSize logicalSize;

    // Position and size come from xdg_output and are in layout coordinates.
    QRect layoutRect() const { return QRect(position, logicalSize); }
    // The scale that makes the mode the layout size.
    double scale() const
    {
        // The transform's degrees decide which logical side spans the mode's width. For example, a
        // 3840x2160 mode at 90 degrees with a logical size of 1080x1920 gives across = 1920, so
        // the scale is 3840 / 1920 = 2.0.
        const int across
            = degreesFromTransform(quint32(transform)) % 180 ? logicalSize.height() : logicalSize.width();
        // An output whose logical size has not arrived yet answers 1.0 rather than dividing by
        // zero.
        return across > 0 ? double(modePixels.width()) / across : 1.0;
    }
};

struct Mode
{
    zwlr_output_mode_v1 *proxy = nullptr;
    QSize pixels;
};

struct Head
{
    zwlr_output_head_v1 *proxy = nullptr;
    QString name;
    bool enabled = false;
    // Points at one of `modes`; null until the current_mode event arrives.
    zwlr_output_mode_v1 *currentMode = nullptr;
    QPoint position;
    qint32 transform = 0;
    double scale = 1.0;
    // A list, because each mode's address is its listener data.
    std::list<Mode> modes;

    QSize currentPixels() const
    {
        for (const Mode &mode : modes) {
            if (mode.proxy == currentMode)
                return mode.pixels;
        }
        // Answers an empty size when the current mode is not among the modes received.
        return {};
    }
    QRect layoutRect(qint32 withTransform) const
    {
        // The head's own scale and the given transform decide the size; the position stays the
        // head's.
        return QRect(position, layoutSize(currentPixels(), scale, quint32(withTransform)));
    }
};

} // namespace

struct WlrOutputManagement::State
{
    // Declared first, so destroyed last, after the destructor below has released the objects on
    // it.
    std::unique_ptr<WaylandConnection> connection;
    zwlr_output_manager_v1 *manager = nullptr;
    // The serial of the latest manager done; configurations are created with it.
    uint32_t serial = 0;
    // Set by the manager's first done; connect() waits for it.
    bool gotDone = false;
    // A list for the same reason as `modes`: each head's address is its listener data.
    std::list<Head> heads;
    zxdg_output_manager_v1 *xdgManager = nullptr;
    // Every bound wl_output, whether shown or not; readers skip entries without a name or logical
    // size.
    std::list<Output> lit;
    OutputObservers observers;
    // Set by listeners; cleared and turned into one notification after each main-loop dispatch, or
    // after a rotation.
    bool changed = false;

    ~State()
    {
        // Child objects go before the managers that made them.
        for (Head &head : heads)
            destroyHead(head);
        for (Output &output : lit)
            destroyOutput(output);
        if (xdgManager)
            zxdg_output_manager_v1_destroy(xdgManager);
        if (manager)
            zwlr_output_manager_v1_destroy(manager);
    }

    static void destroyHead(Head &head)
    {
        for (Mode &mode : head.modes)
            zwlr_output_mode_v1_destroy(mode.proxy);
        zwlr_output_head_v1_destroy(head.proxy);
    }

    static void destroyOutput(Output &output)
    {
        if (output.xdg)
            zxdg_output_v1_destroy(output.xdg);
        wl_output_destroy(output.proxy);
    }

    void describe(Output &output)
    {
        if (xdgManager && !output.xdg) {
            // Called both when an output is bound and when the xdg manager arrives, so each output
            // gets one xdg_output whichever global comes first.
            output.xdg = zxdg_output_manager_v1_get_xdg_output(xdgManager, output.proxy);
            zxdg_output_v1_add_listener(output.xdg, &kXdgOutputListener, this);
        }
    }

    Output *outputOf(const void *proxy)
    {
        for (Output &output : lit) {
            // All these listeners share State as their data, so the record is found by its proxy,
            // either the wl_output or the xdg_output.
            if (output.proxy == proxy || output.xdg == proxy)
                return &output;
        }
        return nullptr;
    }

    static const zwlr_output_mode_v1_listener kModeListener;
    static const zwlr_output_head_v1_listener kHeadListener;
    static const zwlr_output_manager_v1_listener kManagerListener;
    static const wl_output_listener kOutputListener;
    static const zxdg_output_v1_listener kXdgOutputListener;
};

const wl_output_listener WlrOutputManagement::State::kOutputListener {
    .geometry =
        [](void *data, wl_output *proxy, int32_t, int32_t, int32_t, int32_t, int32_t, const char *,
            const char *, int32_t transform) {
            if (Output *output = static_cast<State *>(data)->outputOf(proxy))
                output->transform = transform;
        },
    .mode =
        [](void *data, wl_output *proxy, uint32_t flags, int32_t width, int32_t height, int32_t) {
            Output *output = static_cast<State *>(data)->outputOf(proxy);
            // Only the current mode is kept; the other advertised modes are ignored.
            if (output && (flags & WL_OUTPUT_MODE_CURRENT))
                output->modePixels = QSize(width, height);
        },
    .done = [](void *data, wl_output *) { static_cast<State *>(data)->changed = true; },
    .scale = [](void *, wl_output *, int32_t) {},
    .name =
        [](void *data, wl_output *proxy, const char *name) {
            if (Output *output = static_cast<State *>(data)->outputOf(proxy))
                output->name = QString::fromUtf8(name);
        },
    .description = [](void *, wl_output *, const char *) {},
};

const zxdg_output_v1_listener WlrOutputManagement::State::kXdgOutputListener {
    .logical_position =
        [](void *data, zxdg_output_v1 *proxy, int32_t x, int32_t y) {
            if (Output *output = static_cast<State *>(data)->outputOf(proxy))
                output->position = QPoint(x, y);
        },
    .logical_size =
        [](void *data, zxdg_output_v1 *proxy, int32_t width, int32_t height) {
            if (Output *output = static_cast<State *>(data)->outputOf(proxy))
                output->logicalSize = QSize(width, height);
        },
    .done = [](void *data, zxdg_output_v1 *) { static_cast<State *>(data)->changed = true; },
    .name =
        [](void *data, zxdg_output_v1 *proxy, const char *name) {
            Output *output = static_cast<State *>(data)->outputOf(proxy);
            // The wl_output name always overwrites, so it wins; the xdg name fills in only while
            // no name has arrived.
            if (output && output->name.isEmpty())
                output->name = QString::fromUtf8(name);
        },
    .description = [](void *, zxdg_output_v1 *, const char *) {},
};

const zwlr_output_mode_v1_listener WlrOutputManagement::State::kModeListener {
    .size = [](void *data, zwlr_output_mode_v1 *, int32_t width,
                int32_t height) { static_cast<Mode *>(data)->pixels = QSize(width, height); },
    .refresh = [](void *, zwlr_output_mode_v1 *, int32_t) {},
    .preferred = [](void *, zwlr_output_mode_v1 *) {},
    .finished = [](void *, zwlr_output_mode_v1 *) {},
};

const zwlr_output_head_v1_listener WlrOutputManagement::State::kHeadListener {
    .name = [](void *data, zwlr_output_head_v1 *,
                const char *name) { static_cast<Head *>(data)->name = QString::fromUtf8(name); },
    .description = [](void *, zwlr_output_head_v1 *, const char *) {},
    .physical_size = [](void *, zwlr_output_head_v1 *, int32_t, int32_t) {},
    .mode =
        [](void *data, zwlr_output_head_v1 *, zwlr_output_mode_v1 *proxy) {
            auto *head = static_cast<Head *>(data);
            // The mode is stored before its listener is added, so the data pointer is the element
            // inside the list.
            head->modes.push_back(Mode { proxy, {} });
            zwlr_output_mode_v1_add_listener(proxy, &kModeListener, &head->modes.back());
        },
    .enabled = [](void *data, zwlr_output_head_v1 *,
                   int32_t enabled) { static_cast<Head *>(data)->enabled = enabled != 0; },
    .current_mode = [](void *data, zwlr_output_head_v1 *,
                        zwlr_output_mode_v1 *mode) { static_cast<Head *>(data)->currentMode = mode; },
    .position = [](void *data, zwlr_output_head_v1 *, int32_t x,
                    int32_t y) { static_cast<Head *>(data)->position = QPoint(x, y); },
    .transform = [](void *data, zwlr_output_head_v1 *,
                     int32_t transform) { static_cast<Head *>(data)->transform = transform; },
    .scale = [](void *data, zwlr_output_head_v1 *,
                 wl_fixed_t scale) { static_cast<Head *>(data)->scale = wl_fixed_to_double(scale); },
    .finished =
        [](void *data, zwlr_output_head_v1 *) {
            // Gone: dropped at the manager's next done, where the list is read.
            static_cast<Head *>(data)->name.clear();
            static_cast<Head *>(data)->enabled = false;
        },
    .make = [](void *, zwlr_output_head_v1 *, const char *) {},
    .model = [](void *, zwlr_output_head_v1 *, const char *) {},
    .serial_number = [](void *, zwlr_output_head_v1 *, const char *) {},
    .adaptive_sync = [](void *, zwlr_output_head_v1 *, uint32_t) {},
};

const zwlr_output_manager_v1_listener WlrOutputManagement::State::kManagerListener {
    .head =
        [](void *data, zwlr_output_manager_v1 *, zwlr_output_head_v1 *proxy) {
            auto *state = static_cast<State *>(data);
            state->heads.emplace_back();
            state->heads.back().proxy = proxy;
            zwlr_output_head_v1_add_listener(proxy, &kHeadListener, &state->heads.back());
        },
    .done =
        [](void *data, zwlr_output_manager_v1 *, uint32_t serial) {
            auto *state = static_cast<State *>(data);
            // Later configurations are created with this latest serial.
            state->serial = serial;
            state->gotDone = true;
            state->changed = true;
            for (auto it = state->heads.begin(); it != state->heads.end();) {
                // Heads cleared by their finished event, or never named, are destroyed here.
                if (it->name.isEmpty()) {
                    destroyHead(*it);
                    it = state->heads.erase(it);
                } else {
                    ++it;
                }
            }
        },
    .finished =
        [](void *data, zwlr_output_manager_v1 *) {
            auto *state = static_cast<State *>(data);
            // No configuration can be made after this; setRotation() checks for the null pointer.
            zwlr_output_manager_v1_destroy(state->manager);
            state->manager = nullptr;
        },
};

std::unique_ptr<WlrOutputManagement> WlrOutputManagement::connect(QString *why)
{
    auto state = std::make_unique<State>();
    // The lambdas capture this raw pointer: ownership of `state` moves later, but its address does
    // not.
    State *raw = state.get();
    const bool connected = WaylandConnection::connect(state->connection,
        {},
        [raw](wl_registry *registry, uint32_t name, const char *interface, uint32_t version) {
            State *state = raw;
            // Each manager is bound once, while every wl_output global is bound.
            if (std::strcmp(interface, zwlr_output_manager_v1_interface.name) == 0 && !state->manager) {
                state->manager = static_cast<zwlr_output_manager_v1 *>(wl_registry_bind(
                    registry, name, &zwlr_output_manager_v1_interface, std::min(version, kManagerVersion)));
                zwlr_output_manager_v1_add_listener(state->manager, &State::kManagerListener, state);
            } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0
                && !state->xdgManager) {
                state->xdgManager = static_cast<zxdg_output_manager_v1 *>(wl_registry_bind(registry, name,
                    &zxdg_output_manager_v1_interface, std::min(version, kXdgOutputManagerVersion)));
                // Outputs bound before the xdg manager get their xdg_output now.
                for (Output &output : state->lit)
                    state->describe(output);
            } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
                state->lit.emplace_back();
                // globalName lets the removal handler below find this record.
                state->lit.back().globalName = name;
                Output &output = state->lit.back();
                output.proxy = static_cast<wl_output *>(wl_registry_bind(
                    registry, name, &wl_output_interface, std::min(version, kOutputVersion)));
                wl_output_add_listener(output.proxy, &State::kOutputListener, state);
                state->describe(output);
            }
        },
        why);
    if (!connected)
        return nullptr;
    // Only wl_outputs are dropped here; heads leave through their finished event and the manager's
    // next done.
    state->connection->onGlobalRemove([raw](uint32_t name) {
        State *state = raw;
        for (auto it = state->lit.begin(); it != state->lit.end(); ++it) {
            if (it->globalName == name) {
                State::destroyOutput(*it);
                state->lit.erase(it);
                state->changed = true;
                return;
            }
        }
    });
    // Both managers are required: heads to write a configuration, and xdg_output for the layout.
    if (!state->manager || !state->xdgManager) {
        *why = QStringLiteral("the compositor offers no wlroots output management");
        return nullptr;
    }
    // First wait for the manager's first complete list, then run one more round trip so the events
    // of objects created meanwhile arrive too.
    if (!state->connection->dispatchUntil([raw] { return raw->gotDone; })
        || !state->connection->roundtrip()) {
        *why = QStringLiteral("the compositor does not list its outputs");
        return nullptr;
    }
    // Events received while starting up are not a change: observers hear only of what happens
    // after connect().
    state->changed = false;
    state->connection->onEvents([raw] {
        if (raw->changed) {
            raw->changed = false;
            // One call per main-loop dispatch, however many events set `changed`.
            raw->observers.notifyLater();
        }
    });
    state->connection->watch(QStringLiteral("the outputs of wlroots' output management"));
    return std::unique_ptr<WlrOutputManagement>(new WlrOutputManagement(std::move(state)));
}

WlrOutputManagement::WlrOutputManagement(std::unique_ptr<State> state)
    : m_state(std::move(state))
{ }

WlrOutputManagement::~WlrOutputManagement() = default;

QList<DisplayOutput> WlrOutputManagement::outputs() const
{
    QList<DisplayOutput> outputs;
    for (const Output &one : m_state->lit) {
        // Outputs still waiting for a name or a logical size are left out.
        if (one.name.isEmpty() || one.logicalSize.isEmpty())
            continue;
        DisplayOutput output;
        output.connector = one.name;
        output.geometry = one.layoutRect();
        output.rotation = degreesFromTransform(quint32(one.transform));
        outputs.append(output);
    }
    return outputs;
}

bool WlrOutputManagement::setRotation(const QString &connector, int degrees, QString *why)
{
    State &state = *m_state;
    if (!state.manager) {
        *why = QStringLiteral("the compositor ended its output management");
        return false;
    }
    // laid and shown are filled together, so an index into the plan is also an index into shown.
    QList<LaidOutput> laid;
    std::vector<const Output *> shown;
    for (const Output &output : state.lit) {
        if (output.name.isEmpty() || output.logicalSize.isEmpty())
            continue;
        laid.append({ output.name, output.layoutRect(), quint32(output.transform) });
        shown.push_back(&output);
    }
    const std::optional<Turn> turn = planTurn(laid, connector, degrees);
    if (!turn) {
        *why = QStringLiteral("the compositor shows no output %1").arg(connector);
        return false;
    }
    // turn->index picks the output within shown, and its new size is the size of its planned rect.
    const Output &turned = *shown[size_t(turn->index)];
    const qint32 newTransform = qint32(turn->transform);
    const QSize newSize = turn->placed.at(turn->index).size();

    // Every head's whole state: wlroots' heads say too little in some
    // sessions (a headless sway lists its outputs switched off), so the
    // state comes from what every client sees of the outputs.
    zwlr_output_configuration_v1 *config
        = zwlr_output_manager_v1_create_configuration(state.manager, state.serial);
    for (const Head &head : state.heads) {
        const auto at = std::find_if(shown.cbegin(), shown.cend(),
            [&head](const Output *output) { return output->name == head.name; });
        // A head with no shown output of the same name is disabled in the new configuration.
        if (at == shown.cend()) {
            zwlr_output_configuration_v1_disable_head(config, head.proxy);
            continue;
        }
        const Output &output = **at;
        const qsizetype i = at - shown.cbegin();
        zwlr_output_configuration_head_v1 *one = zwlr_output_configuration_v1_enable_head(config, head.proxy);
        // The head's current mode is preferred; otherwise the first offered mode whose size equals
        // the current mode that wl_output reports.
        zwlr_output_mode_v1 *mode = head.currentMode;
        for (const Mode &offered : head.modes) {
            if (!mode && offered.pixels == output.modePixels)
                mode = offered.proxy;
        }
        // Without a matching mode, a custom mode of the current size with refresh 0 is set
        // instead.
        if (mode)
            zwlr_output_configuration_head_v1_set_mode(one, mode);
        else
            zwlr_output_configuration_head_v1_set_custom_mode(
                one, output.modePixels.width(), output.modePixels.height(), 0);
        // Every shown output gets its planned position, since turning one can move the others.
        zwlr_output_configuration_head_v1_set_position(one, turn->placed.at(i).x(), turn->placed.at(i).y());
        zwlr_output_configuration_head_v1_set_transform(
            one, i == turn->index ? newTransform : output.transform);
        // The scale is derived from wl_output and xdg_output, not from the head's scale event.
        zwlr_output_configuration_head_v1_set_scale(one, wl_fixed_from_double(output.scale()));
    }
    enum class Outcome { Waiting, Succeeded, Failed, Cancelled };
    Outcome outcome = Outcome::Waiting;
    // Static because libwayland keeps the pointer; the outcome lives in this stack frame and is
    // passed as data.
    static const zwlr_output_configuration_v1_listener listener {
        .succeeded
        = [](void *data,
              zwlr_output_configuration_v1 *) { *static_cast<Outcome *>(data) = Outcome::Succeeded; },
        .failed
        = [](void *data, zwlr_output_configuration_v1 *) { *static_cast<Outcome *>(data) = Outcome::Failed; },
        .cancelled
        = [](void *data,
              zwlr_output_configuration_v1 *) { *static_cast<Outcome *>(data) = Outcome::Cancelled; },
    };
    zwlr_output_configuration_v1_add_listener(config, &listener, &outcome);
    zwlr_output_configuration_v1_apply(config);
    // The result is read afterwards, so a timeout leaves the outcome at Waiting.
    state.connection->dispatchUntil([&outcome] { return outcome != Outcome::Waiting; });
    // The configuration is destroyed in every case, so an answer after the deadline reaches no
    // proxy and cannot write into the finished outcome.
    zwlr_output_configuration_v1_destroy(config);
    switch (outcome) {
    case Outcome::Waiting:
        *why = QStringLiteral("the compositor did not answer");
        return false;
    case Outcome::Failed:
        *why = QStringLiteral("the compositor refused");
        return false;
    case Outcome::Cancelled:
        *why = QStringLiteral("the outputs changed meanwhile");
        return false;
    case Outcome::Succeeded:
        break;
    }
    // The outputs' new state follows.
    const Output *after = &turned;
    const bool turnedNow = state.connection->dispatchUntil([&state, after, newTransform, newSize] {
        for (const Output &output : state.lit) {
            if (&output == after)
                return output.transform == newTransform && output.logicalSize == newSize;
        }
        return true;
    });
    // The round trip lets the other outputs' moves arrive as well.
    if (!turnedNow || !state.connection->roundtrip()) {
        *why = QStringLiteral("the compositor did not tell the new state");
        return false;
    }
    // The change this call waited for is notified here once; clearing the flag keeps the main-loop
    // callback from notifying it again.
    state.changed = false;
    state.observers.notifyLater();
    return true;
}

void WlrOutputManagement::onChanged(std::function<void()> callback)
{
    // Observers are called after changes seen on the main loop and after each successful rotation.
    m_state->observers.add(std::move(callback));
}

} // namespace platform::native
