#pragma once

#include <memory>

#include <QByteArray>

#include "platform/linux/frontwindowsource.h"

namespace platform::native {

// The X11 active window (_NET_ACTIVE_WINDOW of the root window) on a
// connection of its own to the X server of `display` ($DISPLAY when empty),
// whatever Qt platform the program draws with: under a Wayland compositor
// that server is Xwayland, whose window manager names the active X11 window
// there too (and none while a native window has the focus).
class X11ActiveWindow : public FrontWindowSource
{
public:
    // Null when no X server answers there. The windows of process ownPid
    // (this program's) never count.
    static std::unique_ptr<X11ActiveWindow> connect(quint32 ownPid, const QByteArray &display = QByteArray());
    ~X11ActiveWindow() override;

    FrontApplication current() override;
    // X requests sent on the connection so far (a test counts them).
    quint64 requests() const;

private:
    class Reader;
    explicit X11ActiveWindow(std::unique_ptr<Reader> reader);
    std::unique_ptr<Reader> m_reader;
};

} // namespace platform::native
