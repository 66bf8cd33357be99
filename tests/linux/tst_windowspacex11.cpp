// The window system's space of a live X desktop: two RandR outputs, the
// primary one right of and lower than the other, so that the main display's
// corner is not the X screen's; Qt at QT_SCALE_FACTOR=2, so that its window
// geometry is in logical pixels while RandR counts device pixels. A window
// placed at the mapped rectangle of a display's area must show up on that
// output, at that area's device pixels, as the server has it; a point of the
// window maps back to the point of the displays' space. Skipped without
// Xorg's dummy driver (Xvfb has only one output).

#include <memory>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include "platform/displayid.h"
#include "platform/linux/xrandrdisplays.h"
#include "platform/windowspace.h"
#include "xorgdummyserver.h"

using platform::DisplayInfo;

namespace {

// Qt's factor for this program, set before the application object exists.
constexpr double kScale = 2;

// The desktop, in the X screen's device pixels: a monitor at the origin and,
// right of it and 120 pixels lower, the primary one.
const QRect kOther(0, 0, 1280, 1024);
const QRect kPrimary(1280, 120, 1920, 1080);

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

    xcb_connection_t *c;
    xcb_window_t root;
};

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
// its corner by the primary's RandR position.
void TestWindowSpaceX11::mainOriginAndScale()
{
    if (m_display.isEmpty())
        QSKIP(qPrintable(m_whyNot));
    const platform::WindowSpace space = m_randr->windowSpace();
    QCOMPARE(space.mainOrigin, QPointF(kPrimary.topLeft()));
    QCOMPARE(space.scale, kScale);
    QVERIFY(display(true));
    QVERIFY(display(false));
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
    // Where the server shows it: the area on its output, in device pixels.
    const QRect output = main ? kPrimary : kOther;
    QTRY_COMPARE(m_client->geometry(xcb_window_t(window.winId())), area.translated(output.topLeft()));
    // And back: the window's corner and centre are the area's.
    QCOMPARE(platform::boundsPointFromWindow(QPointF(window.geometry().topLeft()), m_displays, space),
        bounds.topLeft());
    QCOMPARE(platform::boundsPointFromWindow(placed.center(), m_displays, space), bounds.center());
}

int main(int argc, char **argv)
{
    XorgDummyServer server;
    QString why;
    const QByteArray display = server.start(&why);
    if (!display.isEmpty()) {
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_SCALE_FACTOR", QByteArray::number(kScale));
    }
    QGuiApplication app(argc, argv);
    TestWindowSpaceX11 test(display, why);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowspacex11.moc"
