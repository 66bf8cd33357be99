// The window system's space of a live X desktop: two RandR outputs, the
// primary one right of and lower than the other, so that the main display's
// corner is not the X screen's; Qt's windows are in logical pixels while
// RandR counts device pixels. By default Qt runs at QT_SCALE_FACTOR=2; with
// OV_OUTPUT_SCALES=P,O (CMake registers such runs) each output has a factor
// of its own, P for the primary and O for the other, through
// QT_SCREEN_SCALE_FACTORS as KDE Plasma sets it on X11. A window placed at
// the mapped rectangle of a display's area must show up on that output, at
// that area's device pixels, as the server has it (to Qt's rounding,
// roundingSlack(), at a fractional factor); a point of the window maps
// back to the point of the displays' space. The driver's notice and
// wheel-function panel and the settings application's calibration window
// then show up where their layouts put them on that desktop, at their
// output's scale, as the server has them, and the calibration crosshairs are
// drawn at the driver's targets. Skipped without Xorg's dummy driver (Xvfb
// has only one output).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include "driver/appdelegate.h"
#include "driver/ovhudalert.h"
#include "driver/ovhudwin.h"
#include "driver/ovmanager.h"
#include "driver/ovservice.h"
#include "driver/ovwheelfuninfo.h"
#include "platform/displayid.h"
#include "platform/hid.h"
#include "platform/linux/xrandrdisplays.h"
#include "platform/platform.h"
#include "platform/sim/simplatform.h"
#include "platform/windowspace.h"
#include "platform/workspace.h"
#include "settings/calibgeometry.h"
#include "settings/calibwin.h"
#include "settings/calibwinctrl.h"
#include "store/ovmodels.h"
#include "store/ovpublicdefine.h"
#include "store/ovpublicobject.h"
#include "store/ovrecttext.h"
#include "livedisplays.h"
#include "xorgdummyserver.h"

using platform::DisplayInfo;

namespace {

// Qt's factor of each output for this program, set before the application
// object exists.
struct OutputScales
{
    double primary = 2;
    double other = 2;
    bool ownFactors = false; // one per screen rather than one for the program
};
OutputScales g_scales;

// The desktop, in the X screen's device pixels: a monitor at the origin and,
// right of it and 120 pixels lower, the primary one.
const QRect kOther(0, 0, 1280, 1024);
const QRect kPrimary(1280, 120, 1920, 1080);

// Device pixels per point on that output.
double scaleOf(const QRect &output)
{
    return output == kPrimary ? g_scales.primary : g_scales.other;
}

// A client that sets the outputs up as a display settings tool does.
struct RandrClient
{
    explicit RandrClient(const QByteArray &display)
        : c(xcb_connect(display.constData(), nullptr))
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~RandrClient() { xcb_disconnect(c); }

    // The mode of that name among the server's, or 0.
    static xcb_randr_mode_t mode(xcb_randr_get_screen_resources_current_reply_t *res, const QByteArray &name)
    {
        const xcb_randr_mode_info_t *modes = xcb_randr_get_screen_resources_current_modes(res);
        const char *names = reinterpret_cast<const char *>(xcb_randr_get_screen_resources_current_names(res));
        for (int i = 0, offset = 0; i < xcb_randr_get_screen_resources_current_modes_length(res); ++i) {
            if (QByteArray(names + offset, modes[i].name_len) == name)
                return modes[i].id;
            offset += modes[i].name_len;
        }
        return 0;
    }

    // DUMMY1 at `other`, DUMMY0 at `primary` and primary; false when the
    // server refuses any step.
    bool arrange(QRect other, QRect primary)
    {
        std::unique_ptr<xcb_randr_get_screen_resources_current_reply_t, decltype(&std::free)> res(
            xcb_randr_get_screen_resources_current_reply(
                c, xcb_randr_get_screen_resources_current(c, root), nullptr),
            &std::free);
        if (!res || xcb_randr_get_screen_resources_current_outputs_length(res.get()) < 2)
            return false;
        const xcb_randr_output_t *outputs = xcb_randr_get_screen_resources_current_outputs(res.get());
        const xcb_randr_output_t second = outputs[1];
        const xcb_randr_output_t first = outputs[0];
        const auto modeOf = [&](QRect r) {
            return mode(res.get(), QByteArray::number(r.width()) + 'x' + QByteArray::number(r.height()));
        };
        const xcb_randr_mode_t otherMode = modeOf(other);
        const xcb_randr_mode_t primaryMode = modeOf(primary);
        const auto crtcOf = [&](xcb_randr_output_t output) {
            std::unique_ptr<xcb_randr_get_output_info_reply_t, decltype(&std::free)> info(
                xcb_randr_get_output_info_reply(
                    c, xcb_randr_get_output_info(c, output, res->config_timestamp), nullptr),
                &std::free);
            return info && xcb_randr_get_output_info_crtcs_length(info.get()) > 0
                ? xcb_randr_get_output_info_crtcs(info.get())[0]
                : xcb_randr_crtc_t(0);
        };
        const xcb_randr_crtc_t firstCrtc = crtcOf(first);
        const xcb_randr_crtc_t secondCrtc = crtcOf(second);
        if (!otherMode || !primaryMode || !firstCrtc || !secondCrtc || firstCrtc == secondCrtc)
            return false;

        // The second output shows no monitor's modes of its own.
        if (!check(xcb_randr_add_output_mode_checked(c, second, otherMode)))
            return false;
        // Large enough for the old and the new layout, then exactly the new.
        const QRect all = other.united(primary);
        if (!setScreenSize(all.size().expandedTo(QSize(2048, 1536))))
            return false;
        const auto place
            = [&](xcb_randr_crtc_t crtc, QRect r, xcb_randr_mode_t m, xcb_randr_output_t output) {
                  std::unique_ptr<xcb_randr_set_crtc_config_reply_t, decltype(&std::free)> reply(
                      xcb_randr_set_crtc_config_reply(c,
                          xcb_randr_set_crtc_config(c, crtc, XCB_CURRENT_TIME, res->config_timestamp,
                              int16_t(r.x()), int16_t(r.y()), m, XCB_RANDR_ROTATION_ROTATE_0, 1, &output),
                          nullptr),
                      &std::free);
                  return reply && reply->status == XCB_RANDR_SET_CONFIG_SUCCESS;
              };
        if (!place(firstCrtc, primary, primaryMode, first) || !place(secondCrtc, other, otherMode, second))
            return false;
        if (!setScreenSize(all.size()) || !check(xcb_randr_set_output_primary_checked(c, root, first)))
            return false;
        // The dummy driver calls an output connected once it shows a mode,
        // but says so only when the outputs are probed again.
        std::free(xcb_randr_get_screen_resources_reply(c, xcb_randr_get_screen_resources(c, root), nullptr));
        return true;
    }

    bool setScreenSize(QSize size)
    {
        // 96 dots per inch.
        return check(
            xcb_randr_set_screen_size_checked(c, root, uint16_t(size.width()), uint16_t(size.height()),
                uint32_t(size.width() * 254 / 960), uint32_t(size.height() * 254 / 960)));
    }

    bool check(xcb_void_cookie_t cookie)
    {
        xcb_generic_error_t *error = xcb_request_check(c, cookie);
        std::free(error);
        return !error;
    }

    // A window's rectangle in the X screen, as the server has it.
    QRect geometry(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> size(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr),
            &std::free);
        if (!size || !at)
            return {};
        return QRect(at->dst_x, at->dst_y, size->width, size->height);
    }

    // A rectangle of a window's pixels as the server shows them; a null
    // image when the server refuses.
    QImage pixels(xcb_window_t window, QRect r)
    {
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(c,
                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(r.x()), int16_t(r.y()),
                    uint16_t(r.width()), uint16_t(r.height()), ~0u),
                nullptr),
            &std::free);
        // Depth 24 in 32-bit pixels, rows without padding.
        if (!image || image->depth != 24
            || xcb_get_image_data_length(image.get()) != r.width() * r.height() * 4)
            return {};
        return QImage(xcb_get_image_data(image.get()), r.width(), r.height(), QImage::Format_RGB32).copy();
    }

    xcb_connection_t *c;
    xcb_window_t root;
};

// How far from what was asked Qt may make a window's position or size, in
// device pixels, for `devicePixels` (a position from its output's corner, or
// a size): nothing when that is a whole number of logical pixels; else, at a
// fractional factor, half a logical pixel and half a device pixel, as Qt
// rounds a window's logical position and size to whole pixels and those, each
// on its own, to the nearest device pixel.
double roundingSlack(int devicePixels, double scale)
{
    const double logical = devicePixels / scale;
    return logical == std::round(logical) ? 0 : scale / 2 + 0.5;
}

// Whether the window the server shows lies where `wanted` asked: its
// top-left corner within the slack of its position, its far edges within
// that of its position and its size together.
bool placedAt(const QRect &shown, const QRect &wanted, const QPoint &corner, double scale)
{
    const double left = roundingSlack(wanted.left() - corner.x(), scale);
    const double top = roundingSlack(wanted.top() - corner.y(), scale);
    const double right = left + roundingSlack(wanted.width(), scale);
    const double bottom = top + roundingSlack(wanted.height(), scale);
    return std::abs(shown.left() - wanted.left()) <= left && std::abs(shown.top() - wanted.top()) <= top
        && std::abs(shown.right() - wanted.right()) <= right
        && std::abs(shown.bottom() - wanted.bottom()) <= bottom;
}

QString text(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The centre of a crosshair drawn in the image on a light ground: the mean
// of the rows and of the columns that hold a dark line `length` pixels long,
// give or take `width` (the lines' width). Pixel indexes, as a pointer at
// that coordinate lies in that pixel. None for an image not yet drawn (dark
// all over) or without such a cross.
std::optional<QPointF> crosshairIn(const QImage &image, int length, int width)
{
    const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 96; };
    const auto longestRun = [&](int count, auto at) {
        int best = 0;
        for (int i = 0, run = 0; i < count; ++i) {
            run = at(i) ? run + 1 : 0;
            best = std::max(best, run);
        }
        return best;
    };
    double rows = 0, columns = 0;
    int rowCount = 0, columnCount = 0;
    for (int y = 0; y < image.height(); ++y) {
        if (std::abs(longestRun(image.width(), [&](int x) { return dark(x, y); }) - length) <= width) {
            rows += y;
            ++rowCount;
        }
    }
    for (int x = 0; x < image.width(); ++x) {
        if (std::abs(longestRun(image.height(), [&](int y) { return dark(x, y); }) - length) <= width) {
            columns += x;
            ++columnCount;
        }
    }
    if (!rowCount || !columnCount || rowCount > width || columnCount > width)
        return std::nullopt;
    return QPointF(columns / columnCount, rows / rowCount);
}


} // namespace

class TestWindowSpaceX11 : public QObject
{
    Q_OBJECT

public:
    TestWindowSpaceX11(QByteArray display, QString whyNot)
        : m_display(std::move(display))
        , m_whyNot(std::move(whyNot))
    { }

private slots:
    void initTestCase();
    void mainOriginAndScale();
    void windowOnTheOutput_data();
    void windowOnTheOutput();
    void noticeAndPanel_data();
    void noticeAndPanel();
    void calibrationWindow_data();
    void calibrationWindow();

private:
    const DisplayInfo *display(bool main) const
    {
        for (const DisplayInfo &d : m_displays) {
            if (d.main == main)
                return &d;
        }
        return nullptr;
    }

    QByteArray m_display;
    QString m_whyNot;
    std::unique_ptr<RandrClient> m_client;
    std::unique_ptr<platform::native::XRandrDisplays> m_randr;
    QList<DisplayInfo> m_displays;
};

void TestWindowSpaceX11::initTestCase()
{
    if (m_display.isEmpty())
        QSKIP(qPrintable(m_whyNot));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_client = std::make_unique<RandrClient>(m_display);
    QVERIFY2(m_client->arrange(kOther, kPrimary), "the X server refused the two outputs");
    QString why;
    m_randr = platform::native::XRandrDisplays::connect(m_display, &why);
    QVERIFY2(m_randr, qPrintable(why));
    // Both readings follow the server's notices on the main loop.
    QTRY_COMPARE_WITH_TIMEOUT(m_randr->displays().size(), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::screens().size(), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::primaryScreen()->name(), QStringLiteral("DUMMY0"), 10000);
    m_displays = m_randr->displays();
}

// The primary output is the main display; the other lies left of and above
// its corner by the primary's RandR position. Each has its screen's factor.
void TestWindowSpaceX11::mainOriginAndScale()
{
    if (m_display.isEmpty())
        QSKIP(qPrintable(m_whyNot));
    const platform::WindowSpace space = m_randr->windowSpace();
    QCOMPARE(space.mainOrigin, QPointF(kPrimary.topLeft()));
    QCOMPARE(space.scale, g_scales.primary);
    QVERIFY(display(true));
    QVERIFY(display(false));
    QCOMPARE(platform::displayScale(space, display(true)->id), g_scales.primary);
    QCOMPARE(platform::displayScale(space, display(false)->id), g_scales.other);
    QCOMPARE(display(true)->bounds, QRectF(QPointF(0, 0), QSizeF(kPrimary.size())));
    QCOMPARE(display(false)->bounds,
        QRectF(QPointF(kOther.topLeft() - kPrimary.topLeft()), QSizeF(kOther.size())));
    QCOMPARE(display(true)->id, platform::displayIdFor(QStringLiteral("DUMMY0"), QByteArray()));
}

void TestWindowSpaceX11::windowOnTheOutput_data()
{
    QTest::addColumn<bool>("main");
    QTest::addColumn<QRect>("area"); // in the display, device pixels from its top-left corner
    QTest::addColumn<QString>("screen");

    QTest::newRow("the main display, whole") << true << QRect(QPoint(), kPrimary.size()) << "DUMMY0";
    QTest::newRow("the other display, whole") << false << QRect(QPoint(), kOther.size()) << "DUMMY1";
    QTest::newRow("a notice at the main display's centre") << true << QRect(700, 400, 520, 280) << "DUMMY0";
    QTest::newRow("a panel near the other display's far corner")
        << false << QRect(960, 780, 300, 224) << "DUMMY1";
    QTest::newRow("a panel at the other display's top-left") << false << QRect(0, 0, 400, 300) << "DUMMY1";
}

void TestWindowSpaceX11::windowOnTheOutput()
{
    if (m_display.isEmpty())
        QSKIP(qPrintable(m_whyNot));
    QFETCH(bool, main);
    QFETCH(QRect, area);
    QFETCH(QString, screen);
    const DisplayInfo *holder = display(main);
    QVERIFY(holder);
    const QRectF bounds = QRectF(area).translated(holder->bounds.topLeft());
    const platform::WindowSpace space = m_randr->windowSpace();
    const QRectF placed = platform::windowRectFromBounds(bounds, m_displays, space);

    QWindow window;
    window.setFlags(Qt::FramelessWindowHint);
    window.setGeometry(placed.toRect());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.screen()->name(), screen);
    // Where the server shows it: the area on its output, in device pixels
    // (exactly where they are whole logical pixels).
    const QRect output = main ? kPrimary : kOther;
    const QRect wanted = area.translated(output.topLeft());
    const double scale = scaleOf(output);
    QTRY_VERIFY2(placedAt(m_client->geometry(xcb_window_t(window.winId())), wanted, output.topLeft(), scale),
        qPrintable(text(m_client->geometry(xcb_window_t(window.winId()))) + QStringLiteral(" for ")
            + text(wanted)));
    // And back: the window's corner and centre are the area's.
    const QPointF corner
        = platform::boundsPointFromWindow(QPointF(window.geometry().topLeft()), m_displays, space);
    QVERIFY(std::abs(corner.x() - bounds.left()) <= roundingSlack(area.left(), scale));
    QVERIFY(std::abs(corner.y() - bounds.top()) <= roundingSlack(area.top(), scale));
    QCOMPARE(platform::boundsPointFromWindow(placed.center(), m_displays, space), bounds.center());
}

void TestWindowSpaceX11::noticeAndPanel_data()
{
    QTest::addColumn<qint64>("map");
    QTest::addColumn<bool>("mappedToMain"); // for a one-screen mapping
    QTest::addColumn<QRect>("output");

    QTest::newRow("one screen: the other output") << qint64(2) << false << kOther;
    QTest::newRow("one screen: the primary output") << qint64(2) << true << kPrimary;
    QTest::newRow("the whole desktop: the primary output") << qint64(0) << false << kPrimary;
}

// The notice (260 x 60 points, centred, 140 points above the bottom edge)
// and the wheel-function panel (60 points from the left edge, centred
// vertically) of a Kalverin S, on the display its mapping names: points are
// logical pixels, as many device pixels each as that output's factor. The
// driver keeps its notice window: mapped to the other output next, the
// notice and a new panel move there and take that output's factor.
void TestWindowSpaceX11::noticeAndPanel()
{
    if (m_display.isEmpty())
        QSKIP(qPrintable(m_whyNot));
    QFETCH(qint64, map);
    QFETCH(bool, mappedToMain);
    QFETCH(QRect, output);

    LiveDisplaysPlatform live(*m_randr, platform::kDriverBundleId);
    driver::AppDelegate delegate(live.platform);
    delegate.applicationDidFinishLaunching();
    live.sim.runLoop.drain();
    const store::ModelRow &row = store::rowFor(store::Model::KalverinS);
    live.sim.hid.connect("r",
        QVariantMap { { QLatin1String(platform::kHidVendorID), row.vendorId },
            { QLatin1String(platform::kHidProductID), row.productId },
            { QLatin1String(platform::kHidPrimaryUsagePage), 0xFF0A },
            { QLatin1String(platform::kHidPrimaryUsage), 1 } });
    live.sim.runLoop.drain();
    driver::OVService *service = delegate.manager()->getCurService();
    QVERIFY(service);
    driver::OVHUDAlert &notice = delegate.manager()->notice();

    const auto showOn = [&](qint64 map, bool mappedToMain, QRect output) {
        const double scale = scaleOf(output);
        const DisplayInfo *mapped = display(mappedToMain);
        QVERIFY(mapped);
        service->configMan()->updateConfiguration(store::OVCFGMonitor, store::OVCFGMonitorMap, map);
        service->configMan()->updateConfiguration(
            store::OVCFGMonitor, store::OVCFGMonitorNumber, qint64(mapped->id));
        live.sim.runLoop.drain();

        // The long press opens the panel; then a notice.
        service->prepareRKCLong();
        live.sim.runLoop.drain();
        QVERIFY(service->wheelFunInfo());
        notice.showInfo(QStringLiteral("Copy"));
        QVERIFY(notice.window() && notice.window()->isVisible());
        QWidget *panel = service->wheelFunInfo()->window();
        QVERIFY(panel && panel->isVisible());

        const xcb_window_t noticeWindow = xcb_window_t(notice.window()->winId());
        QTRY_VERIFY(output.contains(m_client->geometry(noticeWindow)));
        QTRY_COMPARE(m_client->geometry(noticeWindow).height(), int(driver::hud::kHeight * scale));
        const QRect shown = m_client->geometry(noticeWindow);
        QVERIFY2(
            std::abs((shown.left() + shown.right() + 1) / 2.0 - (output.left() + output.right() + 1) / 2.0)
                <= 1,
            qPrintable(QStringLiteral("notice at %1,%2 %3x%4")
                           .arg(shown.x())
                           .arg(shown.y())
                           .arg(shown.width())
                           .arg(shown.height())));
        // Its top edge is a whole number of logical pixels from the output's
        // only where the output's height is.
        const int bottom = output.bottom() + 1 - int(driver::hud::kBottomGap * scale);
        QVERIFY2(std::abs(shown.bottom() + 1 - bottom)
                <= roundingSlack(bottom - shown.height() - output.top(), scale),
            qPrintable(QStringLiteral("notice's bottom edge at %1, not %2").arg(shown.bottom() + 1).arg(bottom)));
        // The text fits the window it is drawn in.
        QVERIFY(notice.textf()->geometry().right() < notice.window()->width());

        const xcb_window_t panelWindow = xcb_window_t(panel->winId());
        QTRY_COMPARE(m_client->geometry(panelWindow).size(), panel->size() * scale);
        const QRect placed = m_client->geometry(panelWindow);
        QVERIFY(output.contains(placed));
        QCOMPARE(placed.left(), output.left() + int(driver::OVWheelFunInfo::kLeftGap * scale));
        QVERIFY(
            std::abs((placed.top() + placed.bottom() + 1) / 2.0 - (output.top() + output.bottom() + 1) / 2.0)
            <= 1);
    };
    showOn(map, mappedToMain, output);
    if (QTest::currentTestFailed())
        return;
    const bool otherIsMain = output != kPrimary;
    showOn(2, otherIsMain, otherIsMain ? kPrimary : kOther);
    if (QTest::currentTestFailed())
        return;

    delegate.applicationWillTerminate();
}

void TestWindowSpaceX11::calibrationWindow_data()
{
    QTest::addColumn<bool>("main");
    QTest::addColumn<QRect>("output");

    QTest::newRow("the pen display is the other output") << false << kOther;
    QTest::newRow("the pen display is the primary output") << true << kPrimary;
}

// The calibration window covers the pen display's output exactly, to the
// device pixel also at a fractional factor (where the output's logical size
// is no whole number of pixels), and at each point step the crosshair the
// server shows lies, within a device pixel, on the target the step sends
// the driver: 150 pixels inside a corner of the pen display, or its centre.
void TestWindowSpaceX11::calibrationWindow()
{
    if (m_display.isEmpty())
        QSKIP(qPrintable(m_whyNot));
    QFETCH(bool, main);
    QFETCH(QRect, output);
    const DisplayInfo *pen = display(main);
    QVERIFY(pen);

    LiveDisplaysPlatform live(*m_randr, platform::kSettingBundleId);
    QList<QVariantMap> steps;
    live.bus.setPostHook([&steps](const auto &, const platform::Notification &notification) {
        if (notification.name == store::OVMCRequestDNotification)
            steps << notification.userInfo;
    });
    PenDisplayPage page;
    page.monitor = { { store::OVCFGMonitorMap, qint64(2) }, { store::OVCFGMonitorNumber, qint64(pen->id) },
        { store::OVCFGMonitorName, pen->productName } };
    settings::CalibWinCtrl ctrl(live.platform, QStringLiteral("CalibWinCtrl"), &page);
    ctrl.calibInit();
    live.sim.runLoop.drain();
    QVERIFY(ctrl.window()->isVisible());
    const xcb_window_t window = xcb_window_t(ctrl.window()->winId());
    QTRY_COMPARE(m_client->geometry(window), output);
    // Full screen on the output's screen, above the desktop's panels.
    QVERIFY(ctrl.window()->isFullScreen());
    QCOMPARE(ctrl.window()->screen()->name(), main ? QStringLiteral("DUMMY0") : QStringLiteral("DUMMY1"));

    const int inset = int(settings::calib::kTargetInset);
    const QList<QPoint> targets { output.topLeft() + QPoint(inset, inset),
        QPoint(output.right() + 1 - inset, output.top() + inset),
        QPoint(output.left() + inset, output.bottom() + 1 - inset),
        QPoint(output.right() + 1 - inset, output.bottom() + 1 - inset),
        QPoint(output.left() + output.width() / 2, output.top() + output.height() / 2) };
    const double scale = scaleOf(output);
    const int half = int(settings::calib::kCrossHalf * scale);
    // A line one point wide darkens at most that many device rows or columns.
    const int lineWidth = int(std::ceil(scale));
    int points = 0;
    for (int turn = 0; turn < 20 && ctrl.state() == settings::CalibWinCtrl::State::Waiting; ++turn) {
        QVERIFY(!steps.isEmpty());
        const QVariantMap step = steps.last();
        if (step.contains(store::OVMCPoint)) {
            const qint64 index = step.value(store::OVMCIndex).toLongLong();
            QVERIFY(index >= 0 && index < targets.size());
            const QPoint target = targets[int(index)];
            // The step's point is in the desktop space: the primary output's
            // corner is its origin.
            QCOMPARE(
                store::pointFromString(step.value(store::OVMCPoint).toString()) + QPointF(kPrimary.topLeft()),
                QPointF(target));
            // A box round the target, in the window.
            const QRect box(
                target - output.topLeft() - QPoint(half + 8, half + 8), QSize(2 * half + 16, 2 * half + 16));
            std::optional<QPointF> cross;
            QTRY_VERIFY2_WITH_TIMEOUT(
                (cross = crosshairIn(m_client->pixels(window, box), 2 * half, lineWidth)),
                qPrintable(QStringLiteral("no crosshair round target %1").arg(index)), 5000);
            const QPointF drawn = *cross + QPointF(box.topLeft() + output.topLeft());
            QVERIFY2(std::abs(drawn.x() - target.x()) <= 1 && std::abs(drawn.y() - target.y()) <= 1,
                qPrintable(QStringLiteral("target %1 at %2,%3 drawn at %4,%5")
                               .arg(index)
                               .arg(target.x())
                               .arg(target.y())
                               .arg(drawn.x())
                               .arg(drawn.y())));
            ++points;
        }
        live.bus.inject({ store::OVMCResponseDNotification, QString(), { { store::OVMCValid, true } } });
        live.sim.runLoop.drain();
    }
    QCOMPARE(points, 5);
    QVERIFY(steps.last().contains(store::OVMCEnd));
    // Still exactly the display once the window has been drawn again and
    // again.
    QCOMPARE(m_client->geometry(window), output);
}

int main(int argc, char **argv)
{
    if (const QByteArray own = qgetenv("OV_OUTPUT_SCALES"); !own.isEmpty()) {
        const QList<QByteArray> two = own.split(',');
        bool primaryRead = false;
        bool otherRead = false;
        g_scales = { two.value(0).toDouble(&primaryRead), two.value(1).toDouble(&otherRead), true };
        if (two.size() != 2 || !primaryRead || !otherRead || !(g_scales.primary > 0)
            || !(g_scales.other > 0)) {
            std::fprintf(
                stderr, "OV_OUTPUT_SCALES is not two factors \"primary,other\": %s\n", own.constData());
            return 2;
        }
    }
    XorgDummyServer server;
    QString why;
    const QByteArray display = server.start(&why);
    if (!display.isEmpty()) {
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
        if (g_scales.ownFactors) {
            // The arrangement makes DUMMY0 the primary output.
            qunsetenv("QT_SCALE_FACTOR");
            qputenv("QT_SCREEN_SCALE_FACTORS",
                "DUMMY0=" + QByteArray::number(g_scales.primary)
                    + ";DUMMY1=" + QByteArray::number(g_scales.other));
        } else {
            qunsetenv("QT_SCREEN_SCALE_FACTORS");
            qputenv("QT_SCALE_FACTOR", QByteArray::number(g_scales.primary));
        }
    }
    QApplication app(argc, argv);
    TestWindowSpaceX11 test(display, why);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowspacex11.moc"
