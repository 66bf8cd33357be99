/*
 * Drives three virtual uinput devices through a UinputSink. UinputTranslator turns each driver
 * event into input records, and write() hands them to the sink for every device that exists. Mouse
 * and keyboard are made at construction. The pen is made once a non-empty desktop is known,
 * because its axis ranges come from that rectangle, and a changed area re-creates it.
 * followDisplays and mapPenOntoOutputs make followPen recompute the pen's area on display changes
 * and, under KWin, assign one output. deviceReported, called after each tablet report, decides
 * which tablet gets keep-alive frames.
 */
#include "uinputeventposter.h"

#include <algorithm>
#include <chrono>

#include <QGuiApplication>
#include <QStyleHints>

#include "platform/linux/linuxlog.h"
#include "platform/linux/wayland/kwininputdevice.h"

namespace platform::native {

namespace {

// The interval within which the desktop's toolkits make two clicks a double
// click; the driver without a GUI application takes their usual 0.5 s.
double desktopDoubleClickInterval()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
    return 0.5;
}

double monotonicSeconds()
{
    // Steady-clock seconds as a double; its epoch is arbitrary, so only differences between calls
    // mean anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

QRectF desktopOf(const QList<DisplayInfo> &displays)
{
    QRectF desktop;
    for (const DisplayInfo &display : displays)
        desktop = desktop.united(display.bounds);
    return desktop;
}

UinputEventPoster::UinputEventPoster(std::unique_ptr<UinputSink> sink)
    : m_sink(std::move(sink))
{
    makeDevices();
}

UinputEventPoster::~UinputEventPoster() = default;

bool UinputEventPoster::available(QString *why) const
{
    if (why)
        *why = m_unavailable;
    return m_unavailable.isEmpty();
}

bool UinputEventPoster::makeDevices()
{
    QString why;
    if (!m_sink->create(VirtualDevice::Mouse, mouseDescription(), &why)
        || !m_sink->create(VirtualDevice::Keyboard, keyboardDescription(), &why)) {
        // When the keyboard fails after the mouse was made, the mouse is dropped too, so no
        // half-made set remains; when the mouse fails, the keyboard is not tried.
        m_sink->destroy(VirtualDevice::Mouse);
        m_unavailable = why.isEmpty() ? QStringLiteral("cannot create a virtual input device") : why;
        return false;
    }
    m_unavailable.clear();
    makePen();
    return true;
}

void UinputEventPoster::makePen()
{
    const QRectF desktop = m_translator.desktop();
    if (!m_unavailable.isEmpty() || desktop.isEmpty())
        return;
    QString why;
    // A pen failure is only logged: the poster stays available with mouse and keyboard.
    if (!m_sink->create(VirtualDevice::Pen, penDescription(desktop), &why))
        qCWarning(lcLinux).noquote() << QStringLiteral("cannot create the virtual pen: %1").arg(why);
}

bool UinputEventPoster::retry()
{
    if (m_unavailable.isEmpty() || !makeDevices())
        return false;
    // A new pen device: KWin knows it by no output yet.
    m_penOutput.clear();
    followPen();
    return true;
}

void UinputEventPoster::setDesktop(const QRectF &desktop)
{
    const QRectF normalized = desktop.normalized();
    // Skips only when the area is unchanged and either no pen is wanted (empty) or it already
    // exists; otherwise the pen is re-created, since its axis ranges are fixed when it is made.
    if (normalized == m_translator.desktop() && (normalized.isEmpty() || m_sink->exists(VirtualDevice::Pen)))
        return;
    m_sink->destroy(VirtualDevice::Pen);
    m_translator.setDesktop(normalized);
    makePen();
}

void UinputEventPoster::followDisplays(Displays &displays)
{
    m_displays = &displays;
    followPen();
    displays.onChanged([this] { followPen(); });
}

void UinputEventPoster::mapPenOntoOutputs(std::unique_ptr<KWinInputDevice> kwin,
                                          std::function<QString(quint32)> outputName)
{
    m_kwin = std::move(kwin);
    m_outputName = std::move(outputName);
    m_penOutput.clear();
    followPen();
}

void UinputEventPoster::setPenTarget(const QRectF &target)
{
    if (target == m_penTarget)
        return;
    m_penTarget = target;
    followPen();
}

QRectF UinputEventPoster::penArea(QString *output)
{
    const QList<DisplayInfo> displays = m_displays->displays();
    if (!m_kwin || m_penTarget.isEmpty())
        return desktopOf(displays);
    // A target drawn from a display's bounds in single precision may stray
    // from them by a fraction of a point.
    constexpr double kSlackPoints = 0.5;
    for (const DisplayInfo &display : displays) {
        // Bounds are widened by 0.5 on each side, so bounds (1920,0,1280,1024) accept a target
        // (1919.7,0,1280.2,1024). The first such display with a non-empty output name wins.
        if (display.bounds.adjusted(-kSlackPoints, -kSlackPoints, kSlackPoints, kSlackPoints).contains(m_penTarget)) {
            *output = m_outputName(display.id);
            if (!output->isEmpty())
                return display.bounds;
        }
    }
    if (!m_loggedSpan) {
        m_loggedSpan = true;
        qCInfo(lcLinux).noquote() << QStringLiteral("KWin maps the pen onto one output: a mapping over several "
                                                    "displays reaches only the output KWin chooses");
    }
    return desktopOf(displays);
}

void UinputEventPoster::followPen()
{
    // The pen spans what setDesktop() was told until it follows the displays.
    if (!m_displays)
        return;
    QString output;
    const QRectF area = penArea(&output);
    // Taken before setDesktop changes the translator's desktop: a re-created pen is unknown to
    // KWin and needs its output again even when the name is unchanged.
    const bool remade = area.normalized() != m_translator.desktop() || !m_sink->exists(VirtualDevice::Pen);
    setDesktop(area);
    // A non-empty output implies that m_kwin is set, since penArea names one only under KWin.
    if (output.isEmpty() || !m_sink->exists(VirtualDevice::Pen) || (output == m_penOutput && !remade))
        return;
    m_penOutput = output;
    QString why;
    if (!m_kwin->assignOutput(output, &why)) {
        qCWarning(lcLinux).noquote()
            << QStringLiteral("cannot map the virtual pen onto output %1: %2").arg(output, why);
    }
}

void UinputEventPoster::post(const OVEvent &event)
{
    // Read at each event: the desktop's setting can change while we run.
    m_translator.setDoubleClickInterval(desktopDoubleClickInterval());
    const UinputTranslator::Result result = m_translator.translate(event, monotonicSeconds());
    // insert().second is true only for a code not seen before, so each unmapped key is warned
    // about once.
    if (result.unmappedKey && m_loggedKeys.insert(*result.unmappedKey).second)
        qCWarning(lcLinux).noquote()
            << QStringLiteral("cannot post key code %1: no Linux key for it").arg(*result.unmappedKey);
    // Stays true once any event of the current report produced a pen record; deviceReported clears
    // it.
    m_penPosted = m_penPosted
        || std::any_of(result.records.begin(), result.records.end(),
            [](const InputRecord &record) { return record.device == VirtualDevice::Pen; });
    write(result.records);
}

void UinputEventPoster::write(const std::vector<InputRecord> &records)
{
    // Records of a device that could not be made go nowhere.
    for (const InputRecord &record : records) {
        if (m_sink->exists(record.device))
            m_sink->write(record);
    }
}

void UinputEventPoster::deviceReported(const void *device)
{
    // A report that moved the pen makes its tablet the pen's. A later report from that tablet that
    // posted nothing writes keep-alive frames. Reports from other tablets do neither.
    if (m_penPosted)
        m_penDevice = device;
    else if (device == m_penDevice)
        write(m_translator.keepAlive(monotonicSeconds()));
    m_penPosted = false;
}

} // namespace platform::native
