#include "x11activewindow.h"

#include <cstdlib>
#include <cstring>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "platform/desktopapplications.h"
#include "platform/linux/dbusworkspace.h"

#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace platform::native {

namespace {

// The X-Resource extension (version 1.2 and later answers QueryClientIds).
xcb_extension_t kXResource = { "X-Resource", 0 };
constexpr uint8_t kXResQueryVersion = 0;
constexpr uint8_t kXResQueryClientIds = 4;
constexpr uint32_t kXResClientPidMask = 2;

} // namespace

// The X11 active window, on a connection of its own. The root window's
// property changes are selected on it: each change of _NET_ACTIVE_WINDOW that
// the main loop reads off the connection brings the window's class and
// program in (two round trips and a readlink, once per change), and a
// question is answered from memory. Without a main loop to read the notices
// on, every question asks afresh.
class X11ActiveWindow::Reader
{
public:
    Reader(const QByteArray &display, quint32 ownPid)
        : m_ownPid(ownPid)
    {
        int screenNumber = 0;
        m_c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
        if (xcb_connection_has_error(m_c)) {
            xcb_disconnect(m_c);
            m_c = nullptr;
            return;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (screens.rem)
            m_root = screens.data->root;
        m_activeAtom = atom("_NET_ACTIVE_WINDOW");
        m_pidAtom = atom("_NET_WM_PID");
        m_clientIds = askClientIdsVersion();
        if (!m_root || m_activeAtom == XCB_ATOM_NONE || !QCoreApplication::instance())
            return;
        // Selected before the first reading: no change can fall between them.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        ++m_requests;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        m_current = read();
        m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_c), QSocketNotifier::Read);
        QObject::connect(
            m_notifier.get(), &QSocketNotifier::activated, [this] { takeNotices(xcb_poll_for_event); });
        // Notices that came in with the first reading's replies.
        takeNotices(xcb_poll_for_queued_event);
    }

    ~Reader()
    {
        m_notifier.reset();
        if (m_c)
            xcb_disconnect(m_c);
    }

    FrontApplication current() { return m_notifier ? m_current : read(); }

    // Requests sent on the connection so far (a test counts them).
    quint64 requests() const { return m_requests; }
    bool connected() const { return m_c != nullptr; }

private:
    // Every notice on the connection, those the replies of a reading queued
    // included; the active window is read again after a change of it.
    void takeNotices(xcb_generic_event_t *(*next)(xcb_connection_t *))
    {
        bool changed = takeEvents(next);
        while (changed) {
            m_current = read();
            changed = takeEvents(xcb_poll_for_queued_event);
        }
        if (xcb_connection_has_error(m_c)) {
            // The server has gone: nothing will be read again.
            m_notifier.reset();
            m_current = {};
        }
    }

    bool takeEvents(xcb_generic_event_t *(*next)(xcb_connection_t *))
    {
        bool changed = false;
        while (xcb_generic_event_t *event = next(m_c)) {
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
                if (notify->window == m_root && notify->atom == m_activeAtom)
                    changed = true;
            }
            std::free(event);
        }
        return changed;
    }

    FrontApplication read()
    {
        if (!m_c || !m_root || m_activeAtom == XCB_ATOM_NONE || xcb_connection_has_error(m_c))
            return {};
        const QByteArray active = takeProperty(askProperty(m_root, m_activeAtom, XCB_ATOM_WINDOW, 1), XCB_ATOM_WINDOW);
        xcb_window_t window = XCB_WINDOW_NONE;
        if (active.size() == sizeof window)
            std::memcpy(&window, active.constData(), sizeof window);
        if (window == XCB_WINDOW_NONE)
            return {};
        // The questions go out before the first answer is awaited. A
        // WM_CLASS longer than 1 KiB is no class name.
        const auto classCookie = askProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
        const auto pidCookie = askProperty(window, m_pidAtom, XCB_ATOM_CARDINAL, 1);
        const unsigned int clientPidRequest = askClientPid(window);
        const QByteArray wmClass = takeProperty(classCookie, XCB_ATOM_STRING);
        const QByteArray pidBytes = takeProperty(pidCookie, XCB_ATOM_CARDINAL);
        const quint32 clientPid = takeClientPid(clientPidRequest);
        quint32 pid = 0;
        if (pidBytes.size() == sizeof pid)
            std::memcpy(&pid, pidBytes.constData(), sizeof pid);
        // A window that is gone (the window manager has not caught up yet) is
        // no front application (the server still knows its client).
        if (wmClass.isEmpty() && !pid)
            return {};
        // The server's pid is the process's own; a window's _NET_WM_PID may
        // be counted inside a sandbox.
        // The driver's own windows (its notice, its panel) never count: the
        // application the user works in stays in front.
        const quint32 owner = clientPid ? clientPid : pid;
        if (owner == m_ownPid)
            return m_current;
        return frontApplicationFromWindow(wmClass, readWindowProcess(owner), &m_entries);
    }

    // Whether the server answers QueryClientIds.
    bool askClientIdsVersion()
    {
        const xcb_query_extension_reply_t *extension = xcb_get_extension_data(m_c, &kXResource);
        ++m_requests;
        if (!extension || !extension->present)
            return false;
        struct
        {
            uint8_t major = 0, minor = 0; // filled in by xcb
            uint16_t length = 0;
            uint8_t clientMajor = 1, clientMinor = 2;
            uint16_t pad = 0;
        } request;
        static const xcb_protocol_request_t protocol { 2, &kXResource, kXResQueryVersion, 0 };
        iovec parts[4] = {};
        parts[2] = { &request, sizeof request };
        ++m_requests;
        const unsigned int sequence = xcb_send_request(m_c, XCB_REQUEST_CHECKED, parts + 2, &protocol);
        xcb_generic_error_t *error = nullptr;
        auto *reply = static_cast<const uint8_t *>(xcb_wait_for_reply(m_c, sequence, &error));
        std::free(error);
        bool answers = false;
        if (reply) {
            uint16_t major = 0, minor = 0;
            std::memcpy(&major, reply + 8, 2);
            std::memcpy(&minor, reply + 10, 2);
            answers = major > 1 || (major == 1 && minor >= 2);
        }
        std::free(const_cast<uint8_t *>(reply));
        return answers;
    }

    // QueryClientIds for the client of window: the request's sequence, 0
    // when the server has no such question.
    unsigned int askClientPid(xcb_window_t window)
    {
        if (!m_clientIds)
            return 0;
        struct
        {
            uint8_t major = 0, minor = 0; // filled in by xcb
            uint16_t length = 0;
            uint32_t queries = 1; // one client asked about
            uint32_t client;
            uint32_t mask = kXResClientPidMask;
        } request;
        request.client = window;
        static const xcb_protocol_request_t protocol { 2, &kXResource, kXResQueryClientIds, 0 };
        iovec parts[4] = {};
        parts[2] = { &request, sizeof request };
        ++m_requests;
        return xcb_send_request(m_c, XCB_REQUEST_CHECKED, parts + 2, &protocol);
    }

    // The pid in the answer; 0 without one (a client on a network
    // connection has none).
    quint32 takeClientPid(unsigned int sequence)
    {
        if (!sequence)
            return 0;
        xcb_generic_error_t *error = nullptr;
        auto *reply = static_cast<const uint8_t *>(xcb_wait_for_reply(m_c, sequence, &error));
        std::free(error);
        quint32 pid = 0;
        if (reply) {
            // 32 bytes of header, then per id: client, mask, length in bytes, value.
            uint32_t words = 0, count = 0;
            std::memcpy(&words, reply + 4, 4);
            std::memcpy(&count, reply + 8, 4);
            const size_t size = 32 + size_t(words) * 4;
            size_t at = 32;
            for (uint32_t i = 0; i < count && at + 12 <= size; ++i) {
                uint32_t mask = 0, length = 0;
                std::memcpy(&mask, reply + at + 4, 4);
                std::memcpy(&length, reply + at + 8, 4);
                at += 12;
                if (length > size - at)
                    break;
                if (mask == kXResClientPidMask && length == 4)
                    std::memcpy(&pid, reply + at, 4);
                at += length;
            }
        }
        std::free(const_cast<uint8_t *>(reply));
        return pid;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        ++m_requests;
        xcb_generic_error_t *error = nullptr;
        xcb_intern_atom_reply_t *reply
            = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), &error);
        std::free(error);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    xcb_get_property_cookie_t askProperty(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, uint32_t words)
    {
        ++m_requests;
        return xcb_get_property(m_c, 0, window, name, type, 0, words);
    }

    // A window that is gone answers with an error, taken here so that it
    // does not pile up in the connection's event queue.
    QByteArray takeProperty(xcb_get_property_cookie_t cookie, xcb_atom_t type)
    {
        xcb_generic_error_t *error = nullptr;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(m_c, cookie, &error);
        std::free(error);
        QByteArray value;
        if (reply && reply->type == type)
            value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    }

    quint32 m_ownPid;
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_activeAtom = XCB_ATOM_NONE;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    bool m_clientIds = false; // the server answers QueryClientIds
    std::unique_ptr<QSocketNotifier> m_notifier;
    DesktopApplications m_entries;
    FrontApplication m_current;
    quint64 m_requests = 0;
};

std::unique_ptr<X11ActiveWindow> X11ActiveWindow::connect(quint32 ownPid, const QByteArray &display)
{
    if (display.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    auto reader = std::make_unique<Reader>(display, ownPid);
    if (!reader->connected())
        return nullptr;
    return std::unique_ptr<X11ActiveWindow>(new X11ActiveWindow(std::move(reader)));
}

X11ActiveWindow::X11ActiveWindow(std::unique_ptr<Reader> reader)
    : m_reader(std::move(reader))
{ }

X11ActiveWindow::~X11ActiveWindow() = default;

FrontApplication X11ActiveWindow::current()
{
    return m_reader->current();
}

quint64 X11ActiveWindow::requests() const
{
    return m_reader->requests();
}

} // namespace platform::native
