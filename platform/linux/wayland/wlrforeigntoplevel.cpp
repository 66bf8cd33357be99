#include "wlrforeigntoplevel.h"

#include <cstring>
#include <list>

#include <QSocketNotifier>
#include <QStringList>

#include "platform/desktopapplications.h"
#include "platform/linux/dbusworkspace.h"
#include "platform/linux/linuxlog.h"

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
    Connection(const QStringList &ownAppIds, const QByteArray &socket)
        : m_own(ownAppIds)
    {
        m_display = wl_display_connect(socket.isEmpty() ? nullptr : socket.constData());
        if (!m_display)
            return;
        m_registry = wl_display_get_registry(m_display);
        wl_registry_add_listener(m_registry, &kRegistry, this);
        // The globals, then the manager's first list of windows.
        wl_display_roundtrip(m_display);
        if (!m_manager)
            return;
        wl_display_roundtrip(m_display);
        m_notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { takeEvents(); });
    }

    ~Connection()
    {
        m_notifier.reset();
        for (Toplevel &toplevel : m_toplevels)
            zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
        if (m_manager)
            zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
        if (m_registry)
            wl_registry_destroy(m_registry);
        if (m_display)
            wl_display_disconnect(m_display);
    }

    bool connected() const { return m_display; }
    bool offersList() const { return m_manager; }

    FrontApplication current() const { return m_current; }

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

    void takeEvents()
    {
        // The notifier saw data: this reads it without waiting.
        if (wl_display_dispatch(m_display) < 0) {
            qCWarning(lcLinux, "cannot read the compositor's window list: the connection broke");
            m_notifier.reset();
            m_current = {};
            return;
        }
        wl_display_flush(m_display);
    }

    // The activated window's application, kept while one of our own is
    // activated; none while no window is.
    void update()
    {
        const Toplevel *active = nullptr;
        for (const Toplevel &toplevel : m_toplevels) {
            if (toplevel.activated)
                active = &toplevel;
        }
        if (!active) {
            m_current = {};
            return;
        }
        for (const QString &own : m_own) {
            if (active->appId.compare(own, Qt::CaseInsensitive) == 0)
                return;
        }
        const QByteArray appId = active->appId.toUtf8();
        // The app_id stands for both parts of an X11 class: the desktop
        // entry whose file id it is names the application.
        FrontApplication front = frontApplicationFromWindow(appId + '\0' + appId + '\0', {}, &m_entries);
        front.bundleId = active->appId;
        m_current = front;
    }

    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
    {
        auto *self = static_cast<Connection *>(data);
        if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0 || self->m_manager)
            return;
        self->m_manager = static_cast<zwlr_foreign_toplevel_manager_v1 *>(wl_registry_bind(registry, name,
            &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, kManagerVersion)));
        zwlr_foreign_toplevel_manager_v1_add_listener(self->m_manager, &kManager, self);
    }

    static void globalRemove(void *, wl_registry *, uint32_t) { }

    static void toplevel(void *data, zwlr_foreign_toplevel_manager_v1 *, zwlr_foreign_toplevel_handle_v1 *handle)
    {
        auto *self = static_cast<Connection *>(data);
        self->m_toplevels.push_back(Toplevel { self, handle });
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandle, &self->m_toplevels.back());
    }

    static void finished(void *data, zwlr_foreign_toplevel_manager_v1 *)
    {
        auto *self = static_cast<Connection *>(data);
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
        toplevel->pendingActivated = false;
        const auto *entries = static_cast<const uint32_t *>(states->data);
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
        toplevel->activated = toplevel->pendingActivated;
        toplevel->owner->update();
    }
    static void closed(void *data, zwlr_foreign_toplevel_handle_v1 *handle)
    {
        Connection *self = static_cast<Toplevel *>(data)->owner;
        self->m_toplevels.remove_if([handle](const Toplevel &t) { return t.handle == handle; });
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        self->update();
    }
    static void parent(void *, zwlr_foreign_toplevel_handle_v1 *, zwlr_foreign_toplevel_handle_v1 *) { }

    static constexpr wl_registry_listener kRegistry { global, globalRemove };
    static constexpr zwlr_foreign_toplevel_manager_v1_listener kManager { toplevel, finished };
    static constexpr zwlr_foreign_toplevel_handle_v1_listener kHandle {
        title, appId, outputEnter, outputLeave, state, done, closed, parent };

    QStringList m_own;
    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    zwlr_foreign_toplevel_manager_v1 *m_manager = nullptr;
    // A list: each record's address is its handle's listener data.
    std::list<Toplevel> m_toplevels;
    std::unique_ptr<QSocketNotifier> m_notifier;
    DesktopApplications m_entries;
    FrontApplication m_current;
};

std::unique_ptr<WlrForeignToplevel> WlrForeignToplevel::connect(
    const QStringList &ownAppIds, QString *why, const QByteArray &socket)
{
    if (socket.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        *why = QStringLiteral("no Wayland compositor");
        return nullptr;
    }
    auto connection = std::make_unique<Connection>(ownAppIds, socket);
    if (!connection->connected()) {
        *why = QStringLiteral("the Wayland compositor does not answer");
        return nullptr;
    }
    if (!connection->offersList()) {
        *why = QStringLiteral("the compositor offers no foreign-toplevel list");
        return nullptr;
    }
    return std::unique_ptr<WlrForeignToplevel>(new WlrForeignToplevel(std::move(connection)));
}

WlrForeignToplevel::WlrForeignToplevel(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection))
{ }

WlrForeignToplevel::~WlrForeignToplevel() = default;

FrontApplication WlrForeignToplevel::current()
{
    return m_connection->current();
}

} // namespace platform::native
