#pragma once

#include <functional>
#include <memory>
#include <set>

#include <QList>
#include <QRectF>
#include <QString>

#include "platform/displays.h"
#include "platform/eventposter.h"
#include "platform/linux/uinputsink.h"
#include "platform/linux/uinputtranslator.h"

namespace platform::native {

class KWinInputDevice;

// Posts the driver's events through three uinput devices: the pen tablet
// (spanning the displays' union, made again when it changes), a mouse and a
// keyboard. Without uinput (no module, no permission) nothing is posted and
// available() says why; retry() makes the devices once uinput can be used.
class UinputEventPoster : public EventPoster
{
public:
    // Makes the mouse and the keyboard at once; the pen waits for a desktop.
    explicit UinputEventPoster(std::unique_ptr<UinputSink> sink = std::make_unique<LibevdevUinputSink>());
    ~UinputEventPoster() override;

    // False with the reason when the virtual devices cannot be made.
    bool available(QString *why = nullptr) const;
    // While unavailable: tries to make the devices again (the pen too, when
    // the desktop is known). True when they have been made now; false when
    // they still cannot be (available() has the newest reason) or were there.
    bool retry();

    // The union of the displays' bounds in global points; an empty rectangle
    // removes the pen.
    void setDesktop(const QRectF &desktop);
    // Keeps the pen spanning the displays: now and at every change. The
    // change notice cannot be withdrawn, so the poster must live as long as
    // the displays (both live as long as the program).
    void followDisplays(Displays &displays);
    // Under KWin, which maps a tablet onto one output rather than over the
    // layout: while the driver's mapping targets one display, the pen is
    // assigned that display's output (outputName: the connector of a
    // display id) and its axes span that display only. A target over several
    // displays keeps the pen over the displays' union, as before.
    void mapPenOntoOutputs(std::unique_ptr<KWinInputDevice> kwin, std::function<QString(quint32)> outputName);
    void setPenTarget(const QRectF &target) override;

    void post(const OVEvent &event) override;

    // A tablet's input report has been handled (device: its identity, never
    // read). The tablet whose report last moved the pen keeps the pen in
    // range with keep-alive frames while its reports go on arriving, also
    // those the driver drops as the pen rests; when they stop, so do the
    // frames, and the desktop ends the proximity of a tablet gone silent.
    void deviceReported(const void *device);

    UinputSink &sink() { return *m_sink; }

private:
    // Mouse and keyboard, then the pen; false with m_unavailable set.
    bool makeDevices();
    void makePen();
    // The pen's axes: the target display's bounds (its output in *output)
    // under KWin, else the displays' union.
    QRectF penArea(QString *output);
    void followPen();
    void write(const std::vector<InputRecord> &records);

    std::unique_ptr<UinputSink> m_sink;
    UinputTranslator m_translator;
    QString m_unavailable;
    Displays *m_displays = nullptr;
    std::unique_ptr<KWinInputDevice> m_kwin;
    std::function<QString(quint32)> m_outputName;
    QRectF m_penTarget; // global points; empty: none told yet
    QString m_penOutput; // the output the pen was last assigned
    bool m_loggedSpan = false;
    std::set<quint16> m_loggedKeys;
    const void *m_penDevice = nullptr;
    bool m_penPosted = false; // by the report being handled
};

// The smallest rectangle holding every display's bounds.
QRectF desktopOf(const QList<DisplayInfo> &displays);

} // namespace platform::native
