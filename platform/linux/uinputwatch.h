#pragma once

namespace platform {
struct Desktop;
}

namespace platform::native {

class HidrawSystem;
class UinputEventPoster;

// While the driver cannot post (its virtual devices cannot be made on
// uinput), the tablets stay with the kernel's own driver, so that the pen
// still moves the pointer, and the user is told why and what mends it. When
// udev adds or changes the uinput node, the devices are made and the tablets
// taken over, without a restart; an alert still open then closes.
class UinputWatch
{
public:
    UinputWatch(UinputEventPoster &poster, HidrawSystem &hid, const Desktop &desktop);
    ~UinputWatch();
    UinputWatch(const UinputWatch &) = delete;
    UinputWatch &operator=(const UinputWatch &) = delete;

    // At start, before the HID managers open: when posting is impossible,
    // holds the take-over back, logs the alert's text at warning level and
    // shows the alert on the next turn (where a person can answer it).
    void start();

private:
    void uinputChanged();

    UinputEventPoster &m_poster;
    HidrawSystem &m_hid;
    const Desktop &m_desktop;
};

} // namespace platform::native
