#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

#include "platform/linux/frontwindowsource.h"

namespace platform::native {

// The activated window of a wlroots compositor (sway and the others that
// offer zwlr_foreign_toplevel_manager_v1), on a Wayland connection of its
// own: each window's app_id and state arrive as events, read on the main
// loop, and a question is answered from memory. A native program's app_id is
// its desktop-file id ("foot", "org.gnome.Nautilus"), by which its desktop
// entry is found; the compositor knows no process behind it.
class WlrForeignToplevel : public FrontWindowSource
{
public:
    // Null when no compositor answers on `socket` ($WAYLAND_DISPLAY when
    // empty) or it offers no foreign-toplevel list; *why says which.
    // ownAppIds: the app_ids of this program's own windows, never in front.
    static std::unique_ptr<WlrForeignToplevel> connect(
        const QStringList &ownAppIds, QString *why, const QByteArray &socket = QByteArray());
    ~WlrForeignToplevel() override;

    FrontApplication current() override;

private:
    class Connection;
    explicit WlrForeignToplevel(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> m_connection;
};

} // namespace platform::native
