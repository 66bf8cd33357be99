/*
 * Asks the X server whether anyone owns the EWMH compositing-manager selection of one screen,
 * using the caller's connection and freeing each xcb reply through a unique_ptr with std::free.
 */
#include "x11compositor.h"

#include <cstdlib>
#include <memory>

#include <QByteArray>

namespace platform::native {

bool x11CompositingManagerRunning(xcb_connection_t *c, int screenNumber)
{
    if (!c || xcb_connection_has_error(c))
        return false;
    // For screen 1 the selection is named _NET_WM_CM_S1.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    // Only an atom that exists can be a selection someone owns.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), &std::free);
    // A failed request gives a null reply, which counts as no owner.
    return owner && owner->owner != XCB_NONE;
}

} // namespace platform::native
