/*
 * Chooses the X11 reader's answer unless the compositor names some other application; an empty
 * compositor answer also keeps X11's.
 */
#include "frontwindowsource.h"

namespace platform::native {

FrontApplication combineFrontApplications(const FrontApplication &x11, const FrontApplication &compositor)
{
    const QStringList names = compositor.names();
    if (names.isEmpty())
        return x11;
    for (const QString &name : names) {
        if (x11.isNamed(name))
            return x11;
    }
    return compositor;
}

} // namespace platform::native
