/*
 * Reads the lit outputs of an X server through RandR 1.3 on a connection of its own, and turns one
 * output's CRTC by a right angle. connect selects RandR notices and hands the socket to a
 * notifier; any RandR event queues one deferred refresh, which reads outputs, CRTCs, EDIDs and the
 * primary output again, rebuilds the display list and lit records, then calls every observer.
 * rotate works out the screen size the turn needs, then grows the screen, sets the CRTC and
 * shrinks it under a server grab before refreshing. The Qt-facing methods match lit records to
 * QScreens by connector name for scale factors and window placement.
 */
#include "xrandrdisplays.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QScopeGuard>
#include <QScreen>
#include <QSocketNotifier>
#include <QWindow>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include "platform/linux/displayoutput.h"
#include "platform/linux/linuxlog.h"
#include "platform/windowspace.h"
#include "platform/linux/x11compositor.h"

namespace platform::native {

namespace {

// get_screen_resources_current and the primary output came with RandR 1.3.
constexpr uint32_t kMinMajor = 1;
constexpr uint32_t kMinMinor = 3;

// The four turn bits of a RandR rotation word. The reflect bits above them are masked off, so a
// turn is read alone and rotate keeps reflections when it writes a new turn.
constexpr quint16 kRotationMask = XCB_RANDR_ROTATION_ROTATE_0 | XCB_RANDR_ROTATION_ROTATE_90
    | XCB_RANDR_ROTATION_ROTATE_180 | XCB_RANDR_ROTATION_ROTATE_270;

// 128 words: the base block and one extension block of an EDID.
constexpr uint32_t kEdidWords = 128;

// Owns one xcb reply, which xcb allocates with malloc, and frees it with std::free at scope end.
// It cannot be copied, so each reply is freed once; a null pointer from a failed request tests
// false.
template <typename T>
struct Reply
{
    explicit Reply(T *p)
        : ptr(p)
    { }
    ~Reply() { std::free(ptr); }
    Reply(const Reply &) = delete;
    Reply &operator=(const Reply &) = delete;
    T *operator->() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }
    T *ptr;
};

// True for 90 or 270 degrees, where an output's width and height trade places; 0 and 180 keep the
// size.
bool isQuarterTurn(quint16 rotation)
{
    return rotation & (XCB_RANDR_ROTATION_ROTATE_90 | XCB_RANDR_ROTATION_ROTATE_270);
}

} // namespace

// Reflection bits are ignored. A word with no turn bit, or with several, falls to 0: 0x0A (90 and
// 270 both set) gives 0.
int degreesFromRandrRotation(quint16 rotation)
{
    switch (rotation & kRotationMask) {
    case XCB_RANDR_ROTATION_ROTATE_90: return 90;
    case XCB_RANDR_ROTATION_ROTATE_180: return 180;
    case XCB_RANDR_ROTATION_ROTATE_270: return 270;
    default: return 0;
    }
}

// Only the four right angles have a RandR turn bit; any other angle, such as 45 or -90, gives
// nullopt, which rotate reports as not a quarter turn.
std::optional<quint16> randrRotationFromDegrees(int degrees)
{
    switch (degrees) {
    case 0: return XCB_RANDR_ROTATION_ROTATE_0;
    case 90: return XCB_RANDR_ROTATION_ROTATE_90;
    case 180: return XCB_RANDR_ROTATION_ROTATE_180;
    case 270: return XCB_RANDR_ROTATION_ROTATE_270;
    default: return std::nullopt;
    }
}

// Unites every CRTC rectangle, swapping width and height of the one at index turning, and measures
// the result from the origin. Example: CRTCs 0,0 1920x1080 and 1920,0 1920x1080, index 1 turning
// from 0 to 90: the second becomes 1080x1920 at the same top-left, the union spans x 0..2999 and y
// 0..1919, so the size is 3000x1920.
QSize screenSizeAfterTurn(const QList<QRect> &crtcs, qsizetype turning, quint16 from, quint16 to)
{
    QRect needed;
    for (qsizetype i = 0; i < crtcs.size(); ++i) {
        QRect crtc = crtcs.at(i);
        // A turn between 0 and 180, or between 90 and 270, keeps the size; a turning of -1 matches
        // no index.
        if (i == turning && isQuarterTurn(from) != isQuarterTurn(to))
            crtc.setSize(crtc.size().transposed());
        needed |= crtc;
    }
    // The screen starts at the server's origin whatever the CRTCs leave free.
    return needed.isEmpty() ? QSize() : QSize(needed.right() + 1, needed.bottom() + 1);
}

// Holds the xcb connection and everything read from it. Every XRandrDisplays method and the
// deferred notice handler work on this one object, which connect fills in before the first
// refresh.
class XRandrDisplays::Connection
{
public:
    // What setRotation and the window system's screens need of a lit output
    // besides its DisplayInfo.
    struct Lit
    {
        // The display id that displayIdOf gives the output, set after the loop in refresh; litFor
        // matches on it.
        quint32 id = 0;
        QString connector; // RandR's output name, which Qt's screen of it takes
        xcb_randr_crtc_t crtc = 0;
        QRect geometry;
        quint16 rotation = 0; // the CRTC's whole rotation word, reflections included
        quint16 rotations = 0; // what the CRTC can do
        // Kept so set_crtc_config can set the same mode again with only the rotation changed.
        xcb_randr_mode_t mode = 0;
        // Every output the CRTC drives, mirrors included, passed back whole when the CRTC is set.
        std::vector<xcb_randr_output_t> outputs;
    };

    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    int screenNumber = 0;
    // The screen's width in pixels and millimetres from the connection setup; setScreenSize keeps
    // their ratio.
    uint16_t setupWidthPx = 0;
    uint16_t setupWidthMm = 0;
    // RandR's event codes are counted from this one.
    uint8_t firstEvent = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    std::vector<std::function<void()>> callbacks;
    QList<DisplayInfo> displays;
    std::vector<Lit> lit;
    QPoint mainOrigin;
    // From the last screen resources reply; passed with each output and CRTC query and with
    // set_crtc_config, so the server can refuse a change made against an older configuration.
    xcb_timestamp_t configTimestamp = 0;
    // Set on the first connection error and never cleared, so every later call returns early.
    bool broken = false;
    // Folds any number of notices that come before the queued handler runs into one refresh.
    bool notifyQueued = false;
    // Notices are handled on a later turn, so an observer never runs inside
    // a call that it made itself.
    QObject context;

    ~Connection()
    {
        // The notifier goes first, so it is not left watching the descriptor that xcb_disconnect
        // closes.
        notifier.reset();
        if (c)
            xcb_disconnect(c);
    }

    bool check()
    {
        // Logs once and disables the notifier, so a dead socket does not keep waking the event
        // loop.
        if (!broken && xcb_connection_has_error(c)) {
            broken = true;
            if (notifier)
                notifier->setEnabled(false);
            qCWarning(lcLinux, "cannot read the displays any more: the X server connection closed");
        }
        return !broken;
    }

    // Reads every event that is waiting; true when one of them is RandR's.
    bool takeEvents(bool readSocket)
    {
        bool randr = false;
        // With readSocket new data is read off the socket; otherwise only events xcb already holds
        // in memory are taken.
        while (xcb_generic_event_t *event = readSocket ? xcb_poll_for_event(c) : xcb_poll_for_queued_event(c)) {
            // The top bit marks an event sent by another client; masking it treats such events the
            // same.
            const uint8_t type = event->response_type & 0x7F;
            // Screen change is RandR's event 0 and the general notify its event 1, both offset by
            // firstEvent.
            if (type == firstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == firstEvent + XCB_RANDR_NOTIFY)
                randr = true;
            std::free(event);
        }
        return randr;
    }

    // After a round trip: notices that came with the reply sit in xcb's
    // queue, where the socket notifier no longer sees them.
    void afterRoundTrip()
    {
        if (takeEvents(false))
            queueNotify();
    }

    void queueNotify()
    {
        if (notifyQueued)
            return;
        notifyQueued = true;
        // Runs on a later turn of the event loop of context's thread. The observer list is copied
        // first, so a callback that adds an observer does not disturb the loop over it.
        QMetaObject::invokeMethod(&context, [this] {
            // Cleared before refresh, so RandR notices that refresh's own round trips find queue
            // one more pass.
            notifyQueued = false;
            refresh();
            const auto observers = callbacks;
            for (const auto &callback : observers)
                callback();
        }, Qt::QueuedConnection);
    }

    void onSocket()
    {
        // Called whenever the socket is readable; the second check catches a connection that
        // closed during the read.
        if (!check())
            return;
        if (takeEvents(true))
            queueNotify();
        check();
    }

    // Reads up to kEdidWords 32-bit words of the output's EDID property, 512 bytes; a missing
    // property or one not in 8-bit format gives an empty array.
    QByteArray edid(xcb_randr_output_t output, xcb_atom_t atom)
    {
        if (atom == XCB_ATOM_NONE)
            return {};
        Reply reply(xcb_randr_get_output_property_reply(
            c, xcb_randr_get_output_property(c, output, atom, XCB_ATOM_ANY, 0, kEdidWords, 0, 0), nullptr));
        if (!reply || reply->format != 8)
            return {};
        return QByteArray(reinterpret_cast<const char *>(xcb_randr_get_output_property_data(reply.ptr)),
                          xcb_randr_get_output_property_data_length(reply.ptr));
    }

    xcb_atom_t edidAtom()
    {
        static const char name[] = "EDID";
        // only_if_exists is set, so when the atom does not exist yet the answer is XCB_ATOM_NONE
        // and edid() sends no request; sizeof name - 1 leaves out the terminating nul.
        Reply reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // Rebuilds displays, mainOrigin and lit with one round trip per request and replaces them only
    // at the end, so a failed resources read keeps the previous lists; an output whose info or
    // CRTC reply fails is skipped.
    void refresh()
    {
        if (!check())
            return;
        Reply resources(xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, root), nullptr));
        if (!resources) {
            qCWarning(lcLinux, "cannot read the displays: the X server does not list its outputs");
            // Only while the connection still works: notices that arrived with the failed reply
            // are still taken up.
            if (check())
                afterRoundTrip();
            return;
        }
        // Kept for rotate, which names the configuration it read the CRTCs under.
        configTimestamp = resources->config_timestamp;
        Reply primary(xcb_randr_get_output_primary_reply(c, xcb_randr_get_output_primary(c, root), nullptr));
        const xcb_atom_t atom = edidAtom();

        QList<DisplayOutput> outputs;
        std::vector<Lit> records;
        const xcb_randr_output_t *ids = xcb_randr_get_screen_resources_current_outputs(resources.ptr);
        const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.ptr);
        for (int i = 0; i < count; ++i) {
            Reply info(xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, ids[i], configTimestamp),
                                                       nullptr));
            // Connected but switched off (no CRTC) is not online.
            if (!info || info->connection != XCB_RANDR_CONNECTION_CONNECTED || info->crtc == XCB_NONE)
                continue;
            Reply crtc(xcb_randr_get_crtc_info_reply(c, xcb_randr_get_crtc_info(c, info->crtc, configTimestamp),
                                                     nullptr));
            // A CRTC without a mode shows nothing.
            if (!crtc || crtc->mode == XCB_NONE)
                continue;
            DisplayOutput output;
            output.connector = QString::fromUtf8(reinterpret_cast<const char *>(xcb_randr_get_output_info_name(info.ptr)),
                                                 xcb_randr_get_output_info_name_length(info.ptr));
            output.edid = edid(ids[i], atom);
            output.geometry = QRect(crtc->x, crtc->y, crtc->width, crtc->height);
            output.rotation = degreesFromRandrRotation(crtc->rotation);
            // primary is null when its request failed, and then no output is primary.
            output.primary = primary && primary->output == ids[i];
            outputs.append(output);

            Lit record;
            record.connector = output.connector;
            record.crtc = info->crtc;
            record.geometry = output.geometry;
            record.rotation = crtc->rotation;
            record.rotations = crtc->rotations;
            record.mode = crtc->mode;
            const xcb_randr_output_t *crtcOutputs = xcb_randr_get_crtc_info_outputs(crtc.ptr);
            record.outputs.assign(crtcOutputs, crtcOutputs + xcb_randr_get_crtc_info_outputs_length(crtc.ptr));
            records.push_back(std::move(record));
        }

        displays = displaysFromOutputs(outputs);
        const qsizetype main = mainOutputIndex(outputs);
        // The main output's top-left, or 0,0 with no lit output; pointerPosition measures from it.
        mainOrigin = main < 0 ? QPoint() : outputs.at(main).geometry.topLeft();
        // outputs and records were appended in step, so one index names the same output in both
        // and the id comes from its DisplayOutput.
        for (size_t i = 0; i < records.size(); ++i)
            records[i].id = displayIdOf(outputs.at(qsizetype(i)));
        lit = std::move(records);
        // Takes up the notices the round trips above queued, which may queue another refresh.
        afterRoundTrip();
    }

    // Linear search by display id. The pointer stays valid only until the next refresh replaces
    // lit.
    const Lit *litFor(quint32 id) const
    {
        for (const Lit &one : lit) {
            if (one.id == id)
                return &one;
        }
        return nullptr;
    }

    // Sets the screen size and waits for the server's verdict; true when no error came back. Both
    // millimetre sides use the setup width's ratio: with 1920 px over 508 mm, 3000 px becomes 793
    // mm.
    bool setScreenSize(QSize size)
    {
        // Keeps the screen's dots per inch.
        const auto mm = [this](int px) {
            // A setup width of zero pixels would divide by zero, so that case sends 0 mm.
            return setupWidthPx ? uint32_t(qint64(px) * setupWidthMm / setupWidthPx) : uint32_t(0);
        };
        xcb_generic_error_t *error = xcb_request_check(
            c, xcb_randr_set_screen_size_checked(c, root, uint16_t(size.width()), uint16_t(size.height()),
                                                 mm(size.width()), mm(size.height())));
        std::free(error);
        return error == nullptr;
    }

    // Refuses an unknown id, an angle that is not a right angle, or a turn the CRTC does not
    // offer; asking for the turn it already has succeeds without a request.
    bool rotate(quint32 id, int degrees)
    {
        if (!check())
            return false;
        const Lit *found = litFor(id);
        const auto bits = randrRotationFromDegrees(degrees);
        if (!found || !bits) {
            qCWarning(lcLinux, "cannot rotate display %08X to %d degrees: %s", id, degrees,
                      found ? "not a quarter turn" : "no such display");
            return false;
        }
        const Lit one = *found;
        // rotations holds the turn bits the CRTC reports it can take.
        if (!(one.rotations & *bits)) {
            qCWarning(lcLinux, "cannot rotate display %08X to %d degrees: its output cannot turn", id, degrees);
            return false;
        }
        if ((one.rotation & kRotationMask) == *bits)
            return true;

        // One rectangle per CRTC: outputs that mirror each other share one.
        QList<QRect> crtcs;
        std::vector<xcb_randr_crtc_t> seen;
        // The position of the output's CRTC in crtcs, found while the list is built;
        // screenSizeAfterTurn swaps that rectangle.
        qsizetype turning = -1;
        for (const Lit &other : lit) {
            if (std::find(seen.cbegin(), seen.cend(), other.crtc) != seen.cend())
                continue;
            seen.push_back(other.crtc);
            if (other.crtc == one.crtc)
                turning = crtcs.size();
            crtcs.append(other.geometry);
        }
        // The server's minimum and maximum screen sizes, and the root window's present size, each
        // a round trip.
        Reply range(xcb_randr_get_screen_size_range_reply(c, xcb_randr_get_screen_size_range(c, root), nullptr));
        Reply geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr));
        // A refusal from here on ends without the refresh below, which would
        // otherwise take up notices that these round trips queued.
        auto drain = qScopeGuard([this] { afterRoundTrip(); });
        if (!range || !geometry) {
            if (check())
                qCWarning(lcLinux, "cannot rotate display %08X to %d degrees: the X server does not tell its screen size",
                          id, degrees);
            return false;
        }
        const QSize now(geometry->width, geometry->height);
        const QSize after = screenSizeAfterTurn(crtcs, turning, one.rotation, *bits);
        // Checked before the grab, so a screen too large for the server refuses with nothing
        // changed.
        if (after.width() > range->max_width || after.height() > range->max_height) {
            qCWarning(lcLinux, "cannot rotate display %08X to %d degrees: the screen cannot grow to %dx%d", id,
                      degrees, after.width(), after.height());
            return false;
        }

        // The server refuses a CRTC that leaves the screen, so the screen
        // grows first and shrinks after.
        xcb_grab_server(c);
        bool done = true;
        // grown covers both the present and the needed size: 3840x1080 now and 3000x1920 after
        // give 3840x1920, so the old and new CRTC both fit during the switch.
        const QSize grown = now.expandedTo(after);
        if (grown != now)
            done = setScreenSize(grown);
        if (done) {
            // The old word's reflection bits stay and only the turn bit changes: 0x12 (reflect X,
            // 90) turned to 180 gives 0x14.
            const quint16 word = quint16((one.rotation & ~kRotationMask) | *bits);
            Reply reply(xcb_randr_set_crtc_config_reply(
                c, xcb_randr_set_crtc_config(c, one.crtc, XCB_CURRENT_TIME, configTimestamp, int16_t(one.geometry.x()),
                                             int16_t(one.geometry.y()), one.mode, word,
                                             uint32_t(one.outputs.size()), one.outputs.data()),
                nullptr));
            // A failed reply or any status other than success, such as a stale configuration
            // timestamp, counts as a refusal.
            done = reply && reply->status == XCB_RANDR_SET_CONFIG_SUCCESS;
        }
        // Shrinks to what the CRTCs need but never below the server's minimum, only after a
        // successful turn; the result of that shrink does not change what rotate returns.
        const QSize fitted = after.expandedTo(QSize(range->min_width, range->min_height));
        if (done && fitted != grown)
            setScreenSize(fitted);
        xcb_ungrab_server(c);
        // Nothing waits on a reply after the ungrab, so the flush sends it at once.
        xcb_flush(c);
        if (!done)
            qCWarning(lcLinux, "cannot rotate display %08X to %d degrees: the X server refused", id, degrees);
        // Reads the new state right away, so rotation() and displays() answer with it before the
        // notices arrive; the drain guard then runs on the way out.
        refresh();
        return done;
    }
};

// Each failure writes its reason to *why, which is always dereferenced, and returns null; the
// Connection's destructor then closes the xcb connection, an error connection included.
std::unique_ptr<XRandrDisplays> XRandrDisplays::connect(const QByteArray &displayName, QString *why)
{
    auto connection = std::make_unique<Connection>();
    int screenNumber = 0;
    connection->c = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    if (xcb_connection_has_error(connection->c)) {
        *why = QStringLiteral("no X server answers");
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection->c));
    // The screen number comes from the display name: ":0.1" picks the second root.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        *why = QStringLiteral("the X server has no screen %1").arg(screenNumber);
        return nullptr;
    }
    connection->root = screens.data->root;
    connection->screenNumber = screenNumber;
    connection->setupWidthPx = screens.data->width_in_pixels;
    connection->setupWidthMm = screens.data->width_in_millimeters;

    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection->c, &xcb_randr_id);
    if (!extension || !extension->present) {
        *why = QStringLiteral("the X server has no RandR");
        return nullptr;
    }
    connection->firstEvent = extension->first_event;
    // Asking with 1.3 tells the server the version spoken here; the answer is the server's own
    // version, checked against the minimum.
    Reply version(xcb_randr_query_version_reply(
        connection->c, xcb_randr_query_version(connection->c, kMinMajor, kMinMinor), nullptr));
    if (!version || version->major_version < kMinMajor
        || (version->major_version == kMinMajor && version->minor_version < kMinMinor)) {
        *why = QStringLiteral("the X server's RandR is older than 1.3");
        return nullptr;
    }

    // Screen, CRTC, output and output-property changes are what refresh reads, so these are the
    // notices selected.
    xcb_randr_select_input(connection->c, connection->root,
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE
                               | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY);
    xcb_flush(connection->c);
    Connection *raw = connection.get();
    raw->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(raw->c), QSocketNotifier::Read);
    // With raw->context as the receiver, the connection ends when the Connection is destroyed.
    QObject::connect(raw->notifier.get(), &QSocketNotifier::activated, &raw->context, [raw] { raw->onSocket(); });
    // The first refresh fills displays and lit before the object is handed out; notices that came
    // with its replies queue a further refresh.
    raw->refresh();
    return std::unique_ptr<XRandrDisplays>(new XRandrDisplays(std::move(connection)));
}

XRandrDisplays::XRandrDisplays(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection))
{
}

XRandrDisplays::~XRandrDisplays() = default;

QList<DisplayInfo> XRandrDisplays::displays() const
{
    // A copy of the list from the last refresh; no request is sent.
    return m_connection->displays;
}

int XRandrDisplays::rotation(quint32 id) const
{
    const Connection::Lit *one = m_connection->litFor(id);
    // An unknown id answers 0, the same as an upright output.
    return one ? degreesFromRandrRotation(one->rotation) : 0;
}

bool XRandrDisplays::setRotation(quint32 id, int degrees)
{
    return m_connection->rotate(id, degrees);
}

void XRandrDisplays::onChanged(std::function<void()> callback)
{
    // Observers run after each deferred refresh, in the order they were added.
    m_connection->callbacks.push_back(std::move(callback));
}

namespace {

// Qt's screen of an output: xcb names each screen after its RandR output.
QScreen *screenNamed(const QString &connector)
{
    // QScreen exists only under a QGuiApplication; without one no output has a screen.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == connector)
            return screen;
    }
    return nullptr;
}

} // namespace

WindowSpace XRandrDisplays::windowSpace() const
{
    // Without a GUI application the space keeps the main origin, factor 1.0 and no per-display
    // factors.
    WindowSpace space { QPointF(m_connection->mainOrigin), 1.0, {} };
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return space;
    // An output that Qt has not listed yet takes the primary screen's factor.
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        space.scale = primary->devicePixelRatio();
    // Only lit outputs that Qt already lists under their connector name get a factor of their own.
    for (const Connection::Lit &one : m_connection->lit) {
        if (const QScreen *screen = screenNamed(one.connector))
            space.displayScales.insert(one.id, screen->devicePixelRatio());
    }
    return space;
}

QScreen *XRandrDisplays::windowScreen(quint32 id) const
{
    const Connection::Lit *one = m_connection->litFor(id);
    QScreen *screen = one ? screenNamed(one->connector) : nullptr;
    if (!screen)
        return nullptr;
    // Qt follows RandR on a connection of its own: until it has taken the
    // same change, its screen does not hold the output's pixels. Its logical
    // size is the output's over the factor, rounded.
    const QRect logical = screen->geometry();
    const double scale = screen->devicePixelRatio();
    // With factor 2, an output 3840x2160 at 0,0 matches a screen 1920x1080 at 0,0; the tolerance
    // of one factor absorbs the rounding of odd sizes.
    const bool same = logical.topLeft() == one->geometry.topLeft()
        && std::abs(logical.width() * scale - one->geometry.width()) <= scale
        && std::abs(logical.height() * scale - one->geometry.height()) <= scale;
    return same ? screen : nullptr;
}

// Moves and sizes the window over the output's pixel rectangle through Qt's own X connection, only
// once Qt's screen matches the output; without an X11 native interface nothing happens.
void XRandrDisplays::present(quint32 id, QWindow *window)
{
    const Connection::Lit *one = m_connection->litFor(id);
    if (!window || !one || !windowScreen(id))
        return;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    const QRect &pixels = one->geometry;
    // Values follow the mask bits in ascending order: x, y, width, height.
    const quint32 values[] = { quint32(pixels.x()), quint32(pixels.y()), quint32(pixels.width()),
        quint32(pixels.height()) };
    xcb_configure_window(x11->connection(), xcb_window_t(window->winId()),
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(x11->connection());
}

bool XRandrDisplays::compositingManagerRunning() const
{
    Connection &conn = *m_connection;
    if (!conn.check())
        return false;
    const bool running = x11CompositingManagerRunning(conn.c, conn.screenNumber);
    // The selection query is a round trip on this connection, so the RandR notices that came with
    // it are taken up after it.
    conn.afterRoundTrip();
    return running;
}

QPointF XRandrDisplays::pointerPosition() const
{
    Connection &conn = *m_connection;
    if (!conn.check())
        return {};
    Reply pointer(xcb_query_pointer_reply(conn.c, xcb_query_pointer(conn.c, conn.root), nullptr));
    conn.afterRoundTrip();
    if (!pointer)
        return {};
    // Measured from the main output's top-left: with the main output at 1920,0 and the pointer at
    // 2000,100, the answer is 80,100. A failed query or a broken connection gives an empty point.
    return QPointF(pointer->root_x - conn.mainOrigin.x(), pointer->root_y - conn.mainOrigin.y());
}

} // namespace platform::native
