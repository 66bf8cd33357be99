#include "layershelloverlays.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <sys/mman.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "platform/linux/desktopdisplays.h"
#include "platform/linux/linuxlog.h"
#include "platform/linux/wayland/waylandconnection.h"

#include <wayland-client.h>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace platform::native {

namespace {

// wl_output version 4 names its output ("DP-1"), as Qt names the screen.
constexpr uint32_t kOutputVersion = 4;
constexpr uint32_t kLayerShellVersion = 1;
constexpr char kNamespace[] = "com.orvane.OrvaneTabletDriver";

} // namespace

class LayerShellOverlays::Connection
{
public:
    ~Connection()
    {
        for (Overlay &overlay : m_overlays)
            destroySurface(overlay);
        for (Output &output : m_outputs)
            wl_output_release(output.output);
        if (m_layerShell)
            zwlr_layer_shell_v1_destroy(m_layerShell);
        if (m_shm)
            wl_shm_destroy(m_shm);
        if (m_compositor)
            wl_compositor_destroy(m_compositor);
    }

    // Binds what the overlays need among the globals; false when the
    // compositor lacks any of it.
    bool open(const QByteArray &socket, QString *why)
    {
        if (!WaylandConnection::connect(m_wayland, socket, this, why))
            return false;
        if (!m_compositor || !m_shm || !m_layerShell) {
            *why = QStringLiteral("the compositor offers no layer shell");
            return false;
        }
        m_wayland->onGlobalRemove([this](uint32_t global) { outputRemoved(global); });
        m_wayland->watch(QStringLiteral("the driver's overlays"));
        return true;
    }

    // Each global the compositor offers.
    void global(wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
    {
        if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !m_compositor) {
            m_compositor = static_cast<wl_compositor *>(
                wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4u)));
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !m_shm) {
            m_shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && !m_layerShell) {
            m_layerShell = static_cast<zwlr_layer_shell_v1 *>(
                wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, kLayerShellVersion));
        } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= kOutputVersion) {
            m_outputs.push_back(Output { static_cast<wl_output *>(
                wl_registry_bind(registry, name, &wl_output_interface, kOutputVersion)), name });
            wl_output_add_listener(m_outputs.back().output, &kOutput, &m_outputs.back());
        }
    }

    void show(QWidget *window)
    {
        Overlay &overlay = overlayOf(window);
        overlay.shown = true;
        // Drawn once the caller has laid the window out for this showing.
        QTimer::singleShot(0, window, [this, window] { draw(window); });
    }

    void hide(QWidget *window)
    {
        Overlay &overlay = overlayOf(window);
        overlay.shown = false;
        destroySurface(overlay);
        flush();
    }

private:
    struct Output
    {
        wl_output *output = nullptr;
        uint32_t global = 0;
        QString name = {};
    };

    // An output unplugged: what was shown on it is shown again where the
    // window now is, and the output is let go (one of the same name plugged
    // in again is a new global).
    void outputRemoved(uint32_t global)
    {
        const auto gone = std::find_if(
            m_outputs.begin(), m_outputs.end(), [global](const Output &output) { return output.global == global; });
        if (gone == m_outputs.end())
            return;
        for (Overlay &overlay : m_overlays) {
            if (overlay.output != gone->output)
                continue;
            destroySurface(overlay);
            if (overlay.shown && overlay.window)
                QTimer::singleShot(0, overlay.window, [this, window = overlay.window] { draw(window); });
        }
        wl_output_release(gone->output);
        m_outputs.erase(gone);
        flush();
    }

    struct Overlay
    {
        Connection *owner = nullptr;
        QPointer<QWidget> window;
        bool shown = false;
        wl_surface *surface = nullptr;
        zwlr_layer_surface_v1 *layer = nullptr;
        wl_buffer *buffer = nullptr;
        wl_output *output = nullptr;
        QSize size = {};
        // False from a new size until the compositor's configure, which the
        // picture waits for.
        bool configured = false;
        QImage picture = {};
        int bufferScale = 1;
    };

    Overlay &overlayOf(QWidget *window)
    {
        // A window that has gone (a wheel-function panel replaced by the
        // next) leaves nothing behind.
        m_overlays.remove_if([this](Overlay &overlay) {
            if (overlay.window)
                return false;
            destroySurface(overlay);
            return true;
        });
        for (Overlay &overlay : m_overlays) {
            if (overlay.window == window)
                return overlay;
        }
        m_overlays.push_back(Overlay { this, window });
        return m_overlays.back();
    }

    void flush() { m_wayland->flush(); }

    wl_output *outputNamed(const QString &name) const
    {
        for (const Output &output : m_outputs) {
            if (output.name == name)
                return output.output;
        }
        return nullptr;
    }

    // The window's picture on a new surface, at the window's place: a new
    // surface each time, so that its size and output follow the window.
    void draw(QWidget *window)
    {
        Overlay &overlay = overlayOf(window);
        if (!overlay.shown || !window || !m_wayland->isReading())
            return;
        const QRect geometry = window->geometry();
        QScreen *screen = QGuiApplication::screenAt(geometry.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const QRect screenRect = screen ? screen->geometry() : QRect();
        wl_output *output = screen ? outputNamed(screen->name()) : nullptr;
        // Another output takes a new surface; on the same one a shown
        // notice changes its text in place, without a gap.
        if (overlay.layer && overlay.output != output)
            destroySurface(overlay);
        overlay.bufferScale = std::max(1, int(std::ceil(screen ? screen->devicePixelRatio() : 1.0)));
        QImage picture = window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        overlay.picture = picture.scaled(
            geometry.size() * overlay.bufferScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

        if (!overlay.layer) {
            overlay.output = output;
            overlay.surface = wl_compositor_create_surface(m_compositor);
            // Clicks go to the windows beneath.
            wl_region *none = wl_compositor_create_region(m_compositor);
            wl_surface_set_input_region(overlay.surface, none);
            wl_region_destroy(none);
            overlay.layer = zwlr_layer_shell_v1_get_layer_surface(
                m_layerShell, overlay.surface, output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, kNamespace);
            zwlr_layer_surface_v1_add_listener(overlay.layer, &kLayerSurface, &overlay);
            zwlr_layer_surface_v1_set_anchor(
                overlay.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
            // Never the keyboard: the window the user works in keeps it.
            zwlr_layer_surface_v1_set_keyboard_interactivity(
                overlay.layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
            // Nothing else moves aside for it.
            zwlr_layer_surface_v1_set_exclusive_zone(overlay.layer, -1);
        }
        zwlr_layer_surface_v1_set_margin(
            overlay.layer, geometry.y() - screenRect.y(), 0, 0, geometry.x() - screenRect.x());
        if (overlay.configured && overlay.size == geometry.size()) {
            attach(overlay);
        } else {
            // A new size: committed without a picture, which waits for the
            // configure that answers it.
            overlay.size = geometry.size();
            overlay.configured = false;
            zwlr_layer_surface_v1_set_size(
                overlay.layer, uint32_t(geometry.width()), uint32_t(geometry.height()));
            wl_surface_commit(overlay.surface);
        }
        flush();
    }

    void attach(Overlay &overlay)
    {
        const QImage &picture = overlay.picture;
        const int stride = int(picture.bytesPerLine());
        const int size = stride * picture.height();
        const int fd = memfd_create("orvane-overlay", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, size) != 0) {
            qCWarning(lcLinux, "cannot draw the driver's overlay: no shared memory");
            if (fd >= 0)
                close(fd);
            return;
        }
        void *data = mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            close(fd);
            qCWarning(lcLinux, "cannot draw the driver's overlay: no shared memory");
            return;
        }
        // ARGB32 premultiplied in the machine's byte order is the format
        // every compositor takes.
        std::memcpy(data, picture.constBits(), size_t(size));
        munmap(data, size_t(size));
        wl_shm_pool *pool = wl_shm_create_pool(m_shm, fd, size);
        wl_buffer *previous = overlay.buffer;
        overlay.buffer = wl_shm_pool_create_buffer(
            pool, 0, picture.width(), picture.height(), stride, WL_SHM_FORMAT_ARGB8888);
        wl_shm_pool_destroy(pool);
        close(fd);
        wl_surface_set_buffer_scale(overlay.surface, overlay.bufferScale);
        wl_surface_attach(overlay.surface, overlay.buffer, 0, 0);
        wl_surface_damage(overlay.surface, 0, 0, INT32_MAX, INT32_MAX);
        wl_surface_commit(overlay.surface);
        if (previous)
            wl_buffer_destroy(previous);
    }

    void destroySurface(Overlay &overlay)
    {
        if (overlay.layer)
            zwlr_layer_surface_v1_destroy(overlay.layer);
        if (overlay.surface)
            wl_surface_destroy(overlay.surface);
        if (overlay.buffer)
            wl_buffer_destroy(overlay.buffer);
        overlay.layer = nullptr;
        overlay.surface = nullptr;
        overlay.buffer = nullptr;
        overlay.output = nullptr;
        overlay.size = QSize();
        overlay.configured = false;
    }

    static void outputGeometry(
        void *, wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t, const char *, const char *, int32_t)
    { }
    static void outputMode(void *, wl_output *, uint32_t, int32_t, int32_t, int32_t) { }
    static void outputDone(void *, wl_output *) { }
    static void outputScale(void *, wl_output *, int32_t) { }
    static void outputName(void *data, wl_output *, const char *name)
    {
        static_cast<Output *>(data)->name = QString::fromUtf8(name);
    }
    static void outputDescription(void *, wl_output *, const char *) { }

    static void configure(void *data, zwlr_layer_surface_v1 *layer, uint32_t serial, uint32_t, uint32_t)
    {
        auto *overlay = static_cast<Overlay *>(data);
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        overlay->configured = true;
        overlay->owner->attach(*overlay);
    }
    static void closed(void *data, zwlr_layer_surface_v1 *)
    {
        // The compositor took it away (its output went): drawn again at the
        // next show.
        auto *overlay = static_cast<Overlay *>(data);
        overlay->owner->destroySurface(*overlay);
    }

    static constexpr wl_output_listener kOutput { outputGeometry, outputMode, outputDone, outputScale,
        outputName, outputDescription };
    static constexpr zwlr_layer_surface_v1_listener kLayerSurface { configure, closed };

    // First: gone last, after the objects on it.
    std::unique_ptr<WaylandConnection> m_wayland;
    wl_compositor *m_compositor = nullptr;
    wl_shm *m_shm = nullptr;
    zwlr_layer_shell_v1 *m_layerShell = nullptr;
    // Lists: each record's address is its listener's data.
    std::list<Output> m_outputs;
    std::list<Overlay> m_overlays;
};

std::unique_ptr<LayerShellOverlays> LayerShellOverlays::connect(QString *why, const QByteArray &socket)
{
    auto connection = std::make_unique<Connection>();
    if (!connection->open(socket, why))
        return nullptr;
    return std::unique_ptr<LayerShellOverlays>(new LayerShellOverlays(std::move(connection)));
}

std::unique_ptr<Overlays> createDriverOverlays()
{
    // Qt gives each of its Wayland windows to the compositor to manage,
    // which tiles or focuses it whatever its flags say.
    if (!isWaylandPlatform(QGuiApplication::platformName()))
        return nullptr;
    QString why;
    std::unique_ptr<Overlays> overlays = LayerShellOverlays::connect(&why);
    if (!overlays)
        qCInfo(lcLinux, "cannot keep the notice and the panel from the focus: %s", qPrintable(why));
    return overlays;
}

LayerShellOverlays::LayerShellOverlays(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection))
{ }

LayerShellOverlays::~LayerShellOverlays() = default;

bool LayerShellOverlays::show(QWidget *window)
{
    m_connection->show(window);
    return true;
}

void LayerShellOverlays::hide(QWidget *window)
{
    m_connection->hide(window);
}

} // namespace platform::native
