/*
 * Tracks which window a wlroots compositor reports as activated, over a WaylandConnection of its
 * own. Connection binds the foreign-toplevel manager while connecting and keeps one Toplevel
 * record for each handle the manager announces. Each handle's app_id and activated state are
 * staged until its done event commits them. Every commit or close recomputes m_current through
 * update(), so current() only reads memory. WlrForeignToplevel owns the Connection and forwards to
 * it.
 */
#include "wlrforeigntoplevel.h"

#include <cstring>
#include <list>

#include <QStringList>

#include "platform/desktopapplications.h"
#include "platform/linux/dbusworkspace.h"
#include "platform/linux/wayland/waylandconnection.h"

#include <wayland-client.h>

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace platform::native {

namespace {

// Version 3 adds the parent event, which changes nothing here; 1 is enough.
constexpr uint32_t kManagerVersion = 3;

} // namespace

class WlrForeignToplevel::Connection
{
public:
    explicit Connection(const QStringList &ownAppIds)
        : m_own(ownAppIds)
    { }

    ~Connection()
    {
        // Handles and manager are destroyed here, before m_wayland (declared first, so destroyed
        // last) disconnects the display.
        for (Toplevel &toplevel : m_toplevels)
            zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
        if (m_manager)
            zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
    }

    // Binds the manager among the globals; false without one.
    bool open(const QByteArray &socket, QString *why)
    {
        // Passing this makes the template call global() for each global during the first round
        // trip. The second round trip brings the manager's toplevel events and the handles' first
        // state.
        if (!WaylandConnection::connect(m_wayland, socket, this, why))
            return false;
        if (!m_manager) {
            *why = QStringLiteral("the compositor offers no foreign-toplevel list");
            return false;
        }
        m_wayland->watch(QStringLiteral("the compositor's window list"));
        return true;
    }

    // Each global the compositor offers.
    void global(wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
    {
        // Only the first manager offered is bound; any later one is ignored.
        if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0 || m_manager)
            return;
        m_manager = static_cast<zwlr_foreign_toplevel_manager_v1 *>(wl_registry_bind(
            registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, kManagerVersion)));
        zwlr_foreign_toplevel_manager_v1_add_listener(m_manager, &kManager, this);
    }

    // Once the connection broke, the remembered application may be stale, so an empty one is
    // answered instead.
    FrontApplication current() const { return m_wayland->isReading() ? m_current : FrontApplication(); }

private:
    struct Toplevel
    {
        Connection *owner = nullptr;
        zwlr_foreign_toplevel_handle_v1 *handle = nullptr;
        QString appId = {};
        bool activated = false;
        // Sent since the last done event, which makes them the state.
        QString pendingAppId = {};
        bool pendingActivated = false;
    };

    // The activated window's application, kept while one of our own is
    // activated; none while no window is.
    void update()
    {
        // When several records say activated, the last one in list order wins.
        const Toplevel *active = nullptr;
        for (const Toplevel &toplevel : m_toplevels) {
            if (toplevel.activated)
                active = &toplevel;
        }
        if (!active) {
            m_current = {};
            return;
        }
        // When one of this program's own windows is in front, the function returns without
        // touching m_current, so the application that was in front before stays the answer.
        for (const QString &own : m_own) {
            if (active->appId.compare(own, Qt::CaseInsensitive) == 0)
                return;
        }
        const QByteArray appId = active->appId.toUtf8();
        // The app_id stands for both parts of an X11 class: the desktop
        // entry whose file id it is names the application.
        FrontApplication front = frontApplicationFromWindow(appId + '\0' + appId + '\0', {}, &m_entries);
        // The bundle id is always the raw app_id, whatever the desktop-entry lookup found.
        front.bundleId = active->appId;
        m_current = front;
    }

    static void toplevel(
        void *data, zwlr_foreign_toplevel_manager_v1 *, zwlr_foreign_toplevel_handle_v1 *handle)
    {
        auto *self = static_cast<Connection *>(data);
        // A new record holds only its owner and handle; its app_id and state wait for the handle's
        // first done.
        self->m_toplevels.push_back(Toplevel { self, handle });
        // The listener data is the list element's address, which std::list keeps stable while
        // other records are added or removed.
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandle, &self->m_toplevels.back());
    }

    static void finished(void *data, zwlr_foreign_toplevel_manager_v1 *)
    {
        auto *self = static_cast<Connection *>(data);
        // After finished, the manager announces nothing more; the null pointer keeps the
        // destructor from destroying it a second time.
        zwlr_foreign_toplevel_manager_v1_destroy(self->m_manager);
        self->m_manager = nullptr;
    }

    static void title(void *, zwlr_foreign_toplevel_handle_v1 *, const char *) { }
    static void appId(void *data, zwlr_foreign_toplevel_handle_v1 *, const char *appId)
    {
        static_cast<Toplevel *>(data)->pendingAppId = QString::fromUtf8(appId);
    }
    static void outputEnter(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) { }
    static void outputLeave(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) { }
    static void state(void *data, zwlr_foreign_toplevel_handle_v1 *, wl_array *states)
    {
        auto *toplevel = static_cast<Toplevel *>(data);
        // Each state event carries the full set, so activated is cleared first and set again only
        // if the array holds ACTIVATED.
        toplevel->pendingActivated = false;
        const auto *entries = static_cast<const uint32_t *>(states->data);
        // The array's size is in bytes and it holds 32-bit values, so for example 8 bytes are two
        // entries.
        for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
            if (entries[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
                toplevel->pendingActivated = true;
        }
    }
    static void done(void *data, zwlr_foreign_toplevel_handle_v1 *)
    {
        auto *toplevel = static_cast<Toplevel *>(data);
        // An app_id that was not sent again stays as it was.
        if (!toplevel->pendingAppId.isNull())
            toplevel->appId = toplevel->pendingAppId;
        toplevel->pendingAppId = QString();
        // pendingActivated is not reset after a commit, so a done that comes without a new state
        // event keeps activated as it was.
        toplevel->activated = toplevel->pendingActivated;
        toplevel->owner->update();
    }
    static void closed(void *data, zwlr_foreign_toplevel_handle_v1 *handle)
    {
        Connection *self = static_cast<Toplevel *>(data)->owner;
        // The record goes before its handle is destroyed. update() then no longer sees the window,
        // and if no other record is activated, m_current empties.
        self->m_toplevels.remove_if([handle](const Toplevel &t) { return t.handle == handle; });
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        self->update();
    }
    static void parent(void *, zwlr_foreign_toplevel_handle_v1 *, zwlr_foreign_toplevel_handle_v1 *) { }

    static constexpr zwlr_foreign_toplevel_manager_v1_listener kManager { toplevel, finished };
    static constexpr zwlr_foreign_toplevel_handle_v1_listener kHandle { title, appId, outputEnter,
        outputLeave, state, done, closed, parent };

    // First: gone last, after the objects on it.
    std::unique_ptr<WaylandConnection> m_wayland;
    QStringList m_own;
    zwlr_foreign_toplevel_manager_v1 *m_manager = nullptr;
    // A list: each record's address is its handle's listener data.
    std::list<Toplevel> m_toplevels;
    DesktopApplications m_entries;
    FrontApplication m_current;
};

std::unique_ptr<WlrForeignToplevel> WlrForeignToplevel::connect(
    const QStringList &ownAppIds, QString *why, const QByteArray &socket)
{
    // When open() fails, null is returned and the Connection's destructor releases whatever was
    // bound.
    auto connection = std::make_unique<Connection>(ownAppIds);
    if (!connection->open(socket, why))
        return nullptr;
    return std::unique_ptr<WlrForeignToplevel>(new WlrForeignToplevel(std::move(connection)));
}

WlrForeignToplevel::WlrForeignToplevel(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection))
{ }

WlrForeignToplevel::~WlrForeignToplevel() = default;

FrontApplication WlrForeignToplevel::current()
{
    // The answer comes from memory; events reach the records through the main loop's notifier, not
    // through this call.
    return m_connection->current();
}

} // namespace platform::native
