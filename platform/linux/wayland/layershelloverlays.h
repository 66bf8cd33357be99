#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

#include "platform/overlays.h"

namespace platform::native {

// Overlays on wlroots' layer shell (sway, KDE Plasma), for a program that
// draws through Qt's Wayland platform: each is a surface of the overlay
// layer without keyboard interactivity, on a Wayland connection of its own,
// placed on the output whose name Qt's screen has, at the window's offset
// from that screen's corner. Its picture is the window drawn into shared
// memory. Mouse clicks pass through it (an empty input region).
class LayerShellOverlays : public Overlays
{
public:
    // Null when no compositor answers on `socket` ($WAYLAND_DISPLAY when
    // empty) or it offers no layer shell; *why says which.
    static std::unique_ptr<LayerShellOverlays> connect(QString *why, const QByteArray &socket = QByteArray());
    ~LayerShellOverlays() override;

    bool show(QWidget *window) override;
    void hide(QWidget *window) override;

private:
    class Connection;
    explicit LayerShellOverlays(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> m_connection;
};

// The overlays a driver drawing through Qt's Wayland platform shows its
// floating windows on; null on any other platform (through Xwayland they
// bypass the window manager) and, said in one line, where the compositor
// offers no layer shell.
std::unique_ptr<Overlays> createDriverOverlays();

} // namespace platform::native
