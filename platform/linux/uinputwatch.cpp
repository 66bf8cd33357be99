#include "uinputwatch.h"

#include "platform/alerts.h"
#include "platform/linux/hidrawsystem.h"
#include "platform/linux/linuxlog.h"
#include "platform/linux/uinputeventposter.h"
#include "platform/modalruns.h"
#include "platform/platform.h"
#include "platform/runloop.h"
#include "platform/strings.h"

namespace platform::native {

namespace {

// Text keys of the alert (title, message with the cause) and its button.
const QString OVD_AT_UI = QStringLiteral("OVD_AT_UI");
const QString OVD_AM_UI = QStringLiteral("OVD_AM_UI");
const QString OVD_OK = QStringLiteral("OVD_OK");

} // namespace

UinputWatch::UinputWatch(UinputEventPoster &poster, HidrawSystem &hid, const Desktop &desktop)
    : m_poster(poster)
    , m_hid(hid)
    , m_desktop(desktop)
{ }

UinputWatch::~UinputWatch()
{
    m_hid.setUinputObserver({});
}

void UinputWatch::start()
{
    QString why;
    if (m_poster.available(&why))
        return;
    m_hid.setTakeOver(false);
    m_hid.setUinputObserver([this] { uinputChanged(); });

    const Strings &strings = m_desktop.strings;
    const QString title = strings.text(OVD_AT_UI);
    const QString message = formatText(strings.text(OVD_AM_UI), { why });
    // Said where the driver was started also when the alert shows: outside
    // a graphical session this line is all the user gets.
    qCWarning(lcLinux, "%s: %s", qPrintable(title), qPrintable(message));
    if (!m_desktop.alerts.answerable())
        return;
    // Not fatal: the driver runs on once it is answered. Nothing to say any
    // more when the devices were made meanwhile.
    m_desktop.runLoop.post([this, title, message, ok = strings.text(OVD_OK)] {
        if (m_poster.available())
            return;
        const ModalRuns::Owner owner(&m_desktop.modalRuns, this);
        m_desktop.alerts.run(title, message, { ok });
    });
}

void UinputWatch::uinputChanged()
{
    if (!m_poster.retry()) {
        QString why;
        if (!m_poster.available(&why))
            qCInfo(lcLinux, "uinput still unavailable: %s", qPrintable(why));
        return;
    }
    qCInfo(
        lcLinux, "uinput available: the virtual pen, mouse and keyboard are made and the tablets taken over");
    m_hid.setTakeOver(true);
    // The alert has said all it had to. Left open, it would hold back the
    // reports of the tablets that are the driver's now.
    m_desktop.modalRuns.endRunsOf(this);
}

} // namespace platform::native
