#pragma once

// What an X server's screen shows, for the tests that look at it.

#include <cstdlib>
#include <memory>

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <xcb/xcb.h>

// What the screen shows in a rectangle of the root window: without a
// compositor the server draws every window straight into it. A null image
// when the server does not answer in 24-bit pixels.
inline QImage screenPixels(const QByteArray &display, const QRect &r)
{
    xcb_connection_t *c = xcb_connect(display.constData(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()),
                uint16_t(r.height()), ~0u),
            nullptr),
        &std::free);
    QImage image;
    if (reply && reply->depth == 24 && xcb_get_image_data_length(reply.get()) == r.width() * r.height() * 4)
        image = QImage(xcb_get_image_data(reply.get()), r.width(), r.height(), QImage::Format_RGB32).copy();
    xcb_disconnect(c);
    return image;
}
