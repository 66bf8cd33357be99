// A stand-in for a drawing program on the end-to-end tests' X server, built
// as "paintapp": one mapped window named as a toolkit names it (WM_CLASS
// instance "paintapp", class "Paintapp") with the process's _NET_WM_PID.
// "--class INSTANCE CLASS" names it otherwise; "--pid N" gives it the
// _NET_WM_PID a sandboxed program sets, its number inside the sandbox.
// There is no window manager on that server, so the client itself does what
// one would when the user clicks a window: it sets the root window's
// _NET_ACTIVE_WINDOW.
//
// Commands on standard input, one a line: "front" (its window becomes the
// active one), "away" (no window is active). After each, once the server has
// taken it (a round trip), one JSON line on standard output:
// {"front":true,"window":N} or {"front":false,"window":N}. The first line,
// {"front":false,"window":N}, says the window is mapped. Ends at the end of
// its input.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// Every request before it has reached the server.
void roundTrip(xcb_connection_t *c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void report(bool front, xcb_window_t window)
{
    std::printf("{\"front\":%s,\"window\":%u}\n", front ? "true" : "false", unsigned(window));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    std::string instance = "paintapp";
    std::string className = "Paintapp";
    uint32_t pid = uint32_t(::getpid());
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--class" && i + 2 < argc) {
            instance = argv[++i];
            className = argv[++i];
        } else if (option == "--pid" && i + 1 < argc) {
            pid = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr, "paintapp: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "paintapp: cannot connect to the X server\n");
        return 1;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 40, 40, 320, 240, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    // Instance and class, each ended by a NUL, as Xlib's XSetClassHint writes them.
    const std::string wmClass = instance + '\0' + className + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
        uint32_t(wmClass.size()), wmClass.data());
    static const char title[] = "Paint App";
    xcb_change_property(
        c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1, title);
    xcb_change_property(
        c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_map_window(c, window);
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    roundTrip(c);
    report(false, window);

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line != "front" && line != "away")
            continue;
        const bool front = line == "front";
        const xcb_window_t named = front ? window : xcb_window_t(XCB_WINDOW_NONE);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, active, XCB_ATOM_WINDOW, 32, 1, &named);
        roundTrip(c);
        if (xcb_connection_has_error(c))
            return 1;
        report(front, window);
    }
    xcb_disconnect(c);
    return 0;
}
