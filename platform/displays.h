#pragma once

#include <functional>

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class QScreen;
class QWindow;

namespace platform {

struct WindowSpace;

struct DisplayInfo
{
    quint32 id = 0; // identical in both programs for the same display
    QRectF bounds; // global points, origin top-left of the main display, y down
    QString productName;
    bool main = false;
    bool builtin = false;
    quint32 vendor = 0;
    int rotation = 0; // degrees: 0, 90, 180, 270
};

class Displays
{
public:
    virtual ~Displays() = default;

    // The online displays; the main display first.
    virtual QList<DisplayInfo> displays() const = 0;
    virtual int rotation(quint32 id) const = 0;
    // Answers false when the rotation cannot be set.
    virtual bool setRotation(quint32 id, int degrees) = 0;
    virtual void onChanged(std::function<void()> callback) = 0;
    // The pointer's position in global points (top-left origin).
    virtual QPointF pointerPosition() const = 0;
    // How the window system's space lies over the displays' bounds
    // (platform/windowspace.h); the same space by default.
    virtual WindowSpace windowSpace() const;
    // The window system's screen that shows exactly that display, where it
    // has one (none by default): a window shown full screen there covers the
    // display.
    virtual QScreen *windowScreen(quint32 id) const;
    // After a window has been shown full screen on that display's screen:
    // asks the window system to give it exactly that display and the
    // keyboard, where showing it does not. Sway maps a new window on the
    // focused output and gives a window on another output no focus; on X11,
    // Qt's logical pixels cannot say every size at a fractional factor (1024
    // rows at 1.5 are 682.67 logical ones, which Qt rounds to 683 and back to
    // 1025 rows). Nothing by default.
    virtual void present(quint32 id, QWindow *window);
    // Whether a compositing manager draws the windows together. Without one
    // (a plain X11 window manager) a translucent window shows black where
    // it lets the desktop through, so the driver's floating panels are
    // drawn opaque then. Asked afresh at each call: a compositor may start
    // or stop while the program runs. True where the window system always
    // composites.
    virtual bool compositingManagerRunning() const { return true; }
};

} // namespace platform
