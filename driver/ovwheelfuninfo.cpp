/*
 * Builds and runs the panel that lists what each wheel slot and board key does for the front
 * application. The constructor picks a layout from the device's facts, seeds every field with its
 * configuration key and, under a widget application, builds the window once. showWindow places the
 * window beside a screen rect from the manager's notice, shows it, refills the fields through the
 * delegate and arms a timer that calls dismiss. Each field keeps its full text in a string member,
 * while its label shows a version that fits.
 */
#include "ovwheelfuninfo.h"

#include <algorithm>
#include <span>

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>

#include "driver/ovhudalert.h"
#include "driver/ovhudwin.h"
#include "driver/ovmanager.h"
#include "driver/ovservice.h"
#include "platform/displays.h"
#include "platform/modalruns.h"
#include "platform/platform.h"
#include "platform/strings.h"
#include "platform/windowspace.h"
#include "platform/workspace.h"
#include "store/ovmodels.h"
#include "store/ovpublicdefine.h"

namespace driver {

namespace {

// The Sorvi13 borrows the Kalverin M's layout but fills only six of its
// eight key fields.
constexpr WheelFunLayout kLayoutDefault { "OVWheelFunInfo", 6, false, false };
constexpr WheelFunLayout kLayoutKalverinM { "OVWheelFunInfoKalverinM", 8, true, false };
constexpr WheelFunLayout kLayoutKalverinS { "OVWheelFunInfoKalverinS", 6, true, true };

const QString OVRK_WFIRKS = QStringLiteral("OVRK_WFIRKS");

// Text of the ninth label, before ": " and the localised hint.
constexpr char kK9Label[] = "C";

// Points.
constexpr int kPadding = 16;
constexpr int kRowHeight = 24;
constexpr int kSectionGap = 10;
constexpr int kColumnWidth = 200;
constexpr int kFontPixels = 14;

bool canMakeWindows()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

// Any panel kind other than the two named ones, including a value outside the listed cases, gets
// the default layout.
const WheelFunLayout &wheelFunLayoutFor(const QString &devKey)
{
    switch (store::factsFor(devKey).wheelPanel) {
    case store::WheelPanel::KalverinM:
        return kLayoutKalverinM;
    case store::WheelPanel::KalverinS:
        return kLayoutKalverinS;
    case store::WheelPanel::Plain:
        break;
    }
    return kLayoutDefault;
}

// This count comes from the device's facts, not from the layout, so prepareKey may fill more or
// fewer labels than the layout places; prepareKey caps it at the number of labels built.
int wheelFunKeyCount(const QString &devKey)
{
    return store::factsFor(devKey).wheelPanelKeys;
}

OVWheelFunInfo::OVWheelFunInfo(platform::Platform &platform, const QString &devKey, OVManager &manager)
    : m_platform(platform)
    , m_manager(manager)
    , m_devKey(devKey)
    , m_layout(wheelFunLayoutFor(devKey))
{
    // The fields start out holding the configuration key they show.
    for (int i = 0; i < kSlots; ++i)
        m_rTexts[i] = store::OVCFGWheelKeyN(i + 1);
    for (int i = 0; i < kKeys; ++i)
        m_kTexts[i] = store::OVCFGBoardKeyN(i + 1);
    m_k9Text = QLatin1String(kK9Label);
    // Without a QApplication no widget can be built, so no window or labels exist; setText and
    // showWindow both check for a missing label or window.
    if (canMakeWindows())
        windowDidLoad();
}

OVWheelFunInfo::~OVWheelFunInfo()
{
    // Withdraws every timer this object queued on the loop, the dismiss timer included, so none
    // can run on a destroyed panel.
    m_platform.modalRuns.defaultModeLoop().cancelAll(this);
    if (m_shown)
        dismiss();
}

QString OVWheelFunInfo::windowName()
{
    return QStringLiteral("OVWheelFunInfo");
}

void OVWheelFunInfo::windowDidLoad()
{
    auto window = std::make_unique<OVHUDWin>(QColor::fromRgbF(0.97, 0.97, 0.97, 0.9), 12);
    window->setObjectName(QLatin1String(m_layout.name));
    QFont font = window->font();
    font.setPixelSize(kFontPixels);
    window->setFont(font);

    auto makeLabel = [&](const QString &text, const QColor &colour) {
        auto *label = new QLabel(text, window.get());
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
        label->setFixedSize(kColumnWidth, kRowHeight);
        return label;
    };
    const QColor wheelColour = QColor::fromRgb(35, 126, 91);
    const QColor keyColour = QColor::fromRgb(50, 50, 50);
    for (int i = 0; i < kSlots; ++i)
        m_ibRTF[i] = makeLabel(m_rTexts[i], wheelColour);
    for (int i = 0; i < kKeys; ++i)
        m_ibKTF[i] = makeLabel(m_kTexts[i], keyColour);
    m_ibK9TF = makeLabel(m_k9Text, wheelColour);

    // Rows of one column from the top; a layout with two columns sets the
    // wheel and the keys side by side.
    const int keys = m_layout.keyFields;
    auto place = [](const std::span<QLabel *const> labels, int x, int y) {
        for (QLabel *label : labels) {
            label->move(x, y);
            y += kRowHeight;
        }
        return y;
    };
    const std::span<QLabel *const> wheel(m_ibRTF.data(), kSlots);
    const std::span<QLabel *const> keyFields(m_ibKTF.data(), keys);
    int bottom = 0;
    int width = 0;
    // With two columns and eight key fields, both lists start at y 16. Six wheel rows end at 160
    // and eight key rows end at 208, so bottom is 208. The width is 16*3 + 200*2 = 448, and the
    // second column starts at x 232.
    if (m_layout.twoColumns) {
        const int left = kPadding;
        const int right = kPadding * 2 + kColumnWidth;
        const int y1 = place(m_layout.keysFirst ? keyFields : wheel, left, kPadding);
        const int y2 = place(m_layout.keysFirst ? wheel : keyFields, right, kPadding);
        bottom = std::max(y1, y2);
        width = kPadding * 3 + kColumnWidth * 2;
    } else {
        // With six wheel rows and six key fields, the first list runs from 16 to 160 and the
        // second starts at 170 and ends at 314; the width is 232.
        int y = place(m_layout.keysFirst ? keyFields : wheel, kPadding, kPadding);
        y = place(m_layout.keysFirst ? wheel : keyFields, kPadding, y + kSectionGap);
        bottom = y;
        width = kPadding * 2 + kColumnWidth;
    }
    // The hint under the lists wraps onto a second line in the narrow layout.
    const int hintHeight = m_layout.twoColumns ? kRowHeight : kRowHeight * 2;
    m_ibK9TF->move(kPadding, bottom + kSectionGap);
    m_ibK9TF->setFixedSize(width - 2 * kPadding, hintHeight);
    m_ibK9TF->setWordWrap(true);
    // Labels past the layout's key count are built but never placed; hiding them keeps them out of
    // the window's top-left corner.
    for (int i = keys; i < kKeys; ++i)
        m_ibKTF[i]->hide();
    // For example, one column with bottom 314 gives 314 + 10 + 48 + 16 = 388 points of height.
    window->resize(width, bottom + kSectionGap + hintHeight + kPadding);
    m_window = std::move(window);
}

void OVWheelFunInfo::setText(QLabel *label, QString &store, const QString &text)
{
    store = text;
    // Only the hint label wraps, so it gets the whole text; the others are cut with a trailing
    // ellipsis to their fixed 200-point width.
    if (label && label->wordWrap())
        label->setText(text);
    else if (label)
        label->setText(QFontMetricsF(label->font()).elidedText(text, Qt::ElideRight, label->width()));
}

void OVWheelFunInfo::showWindow()
{
    const QRectF screen = m_manager.notice().getWheelFunInfoScreenRect();
    // The panel's size and gap are points, the window system's logical
    // pixels; the screen is in the desktop's device pixels, as many per point
    // as the display the panel goes on has.
    const platform::WindowSpace space = m_platform.displays.windowSpace();
    const QList<platform::DisplayInfo> displays = m_platform.displays.displays();
    const double mainHeight = mainScreenHeight(displays);
    const double scale
        = platform::scaleAt(boundsTopLeftFromFrameBottomLeft(screen, mainHeight), displays, space);
    const QSizeF size = (m_window ? QSizeF(m_window->size()) : QSizeF()) * scale;
    // The panel sits kLeftGap points right of the screen rect's left edge and is centred on its
    // height. A rect 600 high and a panel 388 high at scale 1 put y at screen.y + 106.
    m_frame = QRectF(screen.x() + kLeftGap * scale, screen.y() + (screen.height() - size.height()) * 0.5,
        size.width(), size.height());
    if (m_window) {
        m_window->setTranslucent(m_platform.displays.compositingManagerRunning());
        const QRectF bounds = boundsTopLeftFromFrameBottomLeft(m_frame, mainHeight);
        m_window->move(platform::windowRectFromBounds(bounds, displays, space).topLeft().toPoint());
    }
    setWindowShown(m_window.get(), windowName(), m_shown, true, m_manager.windowObservers(), m_platform.overlays);
    // Fields are refreshed on every showWindow; with no delegate they keep their earlier text,
    // which at first is the configuration keys.
    prepareKey();
    // The device's panel: its timer waits for an open alert as the device
    // does, so the panel stays up with the alert rather than vanish under it.
    platform::RunLoop &timers = m_platform.modalRuns.defaultModeLoop();
    // Cancelling first makes a repeated showWindow restart the countdown, rather than leave an
    // older timer to close the panel early.
    timers.cancel(m_atimer);
    m_atimer = timers.after(kDismissSeconds, this, [this] { dismiss(); });
}

void OVWheelFunInfo::prepareKey()
{
    if (!m_delegate)
        return;
    const platform::FrontApplication front = m_platform.workspace.frontApplication();
    for (int i = 0; i < kSlots; ++i) {
        // Wheel slots are asked with the flag true and board keys with false; row i shows as
        // "R<i+1> <value>".
        const QString value = m_delegate->searchValueForKey(store::OVCFGWheelKeyN(i + 1), front, true);
        setText(m_ibRTF[i], m_rTexts[i], QStringLiteral("R%1 %2").arg(i + 1).arg(value));
    }
    // This uses the delegate's device key rather than the one this panel was built for.
    const int keys = wheelFunKeyCount(m_delegate->getDevkey());
    for (int i = 0; i < keys && i < kKeys; ++i) {
        const QString value = m_delegate->searchValueForKey(store::OVCFGBoardKeyN(i + 1), front, false);
        setText(m_ibKTF[i], m_kTexts[i], QStringLiteral("K%1 %2").arg(i + 1).arg(value));
    }
    setText(m_ibK9TF, m_k9Text,
        QStringLiteral("%1: %2").arg(QLatin1String(kK9Label), m_platform.strings.text(OVRK_WFIRKS)));
}

void OVWheelFunInfo::dismiss()
{
    // Whether dismiss runs from the timer, the destructor or the service, the pending close is
    // withdrawn.
    m_platform.modalRuns.defaultModeLoop().cancel(m_atimer);
    m_atimer = 0;
    setWindowShown(m_window.get(), windowName(), m_shown, false, m_manager.windowObservers(), m_platform.overlays);
}

} // namespace driver
