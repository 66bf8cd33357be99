// Renders the driver's notice and the three wheel-function panel layouts to
// PNG files under $OV_BUILD_DIR/renders/ (or the working folder), over a grey
// backdrop so that their translucency shows, for a person to look at.

#include <cmath>

#include <QDir>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

#include "driver/ovhudalert.h"
#include "driver/ovhudwin.h"
#include "driver/ovmanager.h"
#include "driver/ovservice.h"
#include "driver/ovwheelfuninfo.h"
#include "store/ovmodels.h"
#include "store/ovpublicdefine.h"
#include "store/ovpublicobject.h"
#include "support_noticedriver.h"

using namespace platform;
using namespace platform::sim;
using driver::OVHUDAlert;
using store::Model;

Q_DECLARE_METATYPE(Model)

namespace {

struct Driver : NoticeDriver
{
    explicit Driver(Model model) { connect(model); }
};

QString rendersFolder()
{
    const QString base = qEnvironmentVariable("OV_BUILD_DIR", QDir::currentPath());
    QDir dir(base);
    dir.mkpath(QStringLiteral("renders"));
    return dir.filePath(QStringLiteral("renders"));
}

// The window over a mid-grey backdrop with a margin.
QImage onBackdrop(QWidget &window)
{
    const QPixmap grabbed = window.grab();
    QImage image(grabbed.size() + QSize(40, 40), QImage::Format_ARGB32);
    image.fill(QColor(110, 120, 130));
    QPainter painter(&image);
    painter.drawPixmap(20, 20, grabbed);
    return image;
}

// What the screen shows of the window over `beneath`: over the desktop where
// a compositing manager blends it in; without one the X server shows its
// pixels over black, cut to the window's shape (its mask).
QImage asShown(QWidget &window, const QColor &beneath)
{
    const QPixmap grabbed = window.grab();
    QImage image(grabbed.size() + QSize(40, 40), QImage::Format_ARGB32);
    image.fill(QColor(110, 120, 130));
    QPainter painter(&image);
    painter.translate(20, 20);
    const QRegion shape = window.mask().isEmpty() ? QRegion(window.rect()) : window.mask();
    painter.setClipRegion(shape);
    painter.fillRect(window.rect(), beneath);
    painter.drawPixmap(0, 0, grabbed);
    return image;
}

// W3C contrast ratio of two opaque colours.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Pixels of the text colour (within a tolerance) in the image.
int pixelsNear(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40
                && qAbs(c.blue() - colour.blue()) < 40)
                ++count;
        }
    }
    return count;
}

} // namespace

class TestHudRender : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void notice();
    void panel_data();
    void panel();
    void withoutCompositor_data();
    void withoutCompositor();
};

void TestHudRender::init()
{
    // The offscreen platform cannot cut windows to a shape and says so at
    // each try; the shape itself is checked on the window.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!This plugin does not support setting window masks$)")));
}

void TestHudRender::notice()
{
    Driver d(Model::KalverinS);
    d.notice().showInfo(QStringLiteral("R2: Canvas zoom"));
    driver::OVHUDWin *window = d.notice().window();
    QVERIFY(window);
    QCOMPARE(window->height(), 60);
    const QImage image = window->grab().toImage();
    // The green text is drawn inside the box.
    QVERIFY(pixelsNear(image, QColor(35, 126, 91)) > 20);
    QVERIFY(onBackdrop(*window).save(rendersFolder() + QStringLiteral("/notice.png")));

    d.notice().showInfo(QString(200, QLatin1Char('W')));
    QVERIFY(onBackdrop(*window).save(rendersFolder() + QStringLiteral("/notice-long.png")));
}

void TestHudRender::panel_data()
{
    QTest::addColumn<Model>("model");
    QTest::newRow("OVWheelFunInfo") << Model::Sorvi12Pro;
    QTest::newRow("OVWheelFunInfoKalverinM") << Model::KalverinM;
    QTest::newRow("OVWheelFunInfoKalverinS") << Model::KalverinS;
}

void TestHudRender::panel()
{
    QFETCH(Model, model);

    Driver d(model);
    d.service()->wheelCenterKey(true);
    d.sim.runLoop.advance(3.0);
    d.service()->wheelCenterKey(false);
    d.sim.runLoop.drain();
    driver::OVWheelFunInfo *panel = d.service()->wheelFunInfo();
    QVERIFY(panel && panel->window());
    const QImage image = panel->window()->grab().toImage();
    QVERIFY(pixelsNear(image, QColor(35, 126, 91)) > 50);
    QVERIFY(onBackdrop(*panel->window())
                .save(rendersFolder() + QLatin1Char('/') + QLatin1String(QTest::currentDataTag()) + ".png"));
}

void TestHudRender::withoutCompositor_data()
{
    QTest::addColumn<bool>("panel");
    QTest::addColumn<bool>("compositing");
    QTest::newRow("notice-composited") << false << true;
    QTest::newRow("notice-no-compositor") << false << false;
    QTest::newRow("panel-composited") << true << true;
    QTest::newRow("panel-no-compositor") << true << false;
}

void TestHudRender::withoutCompositor()
{
    QFETCH(bool, panel);
    QFETCH(bool, compositing);

    Driver d(Model::KalverinS);
    d.sim.displays.setCompositingManagerRunning(compositing);
    driver::OVHUDWin *window = nullptr;
    if (panel) {
        d.service()->wheelCenterKey(true);
        d.sim.runLoop.advance(3.0);
        d.service()->wheelCenterKey(false);
        d.sim.runLoop.drain();
        QVERIFY(d.service()->wheelFunInfo());
        window = d.service()->wheelFunInfo()->window();
    } else {
        d.notice().showInfo(QStringLiteral("R2: Canvas zoom"));
        window = d.notice().window();
    }
    QVERIFY(window);
    QCOMPARE(window->isTranslucent(), compositing);

    // A composited window over a light desktop (the case that was fine);
    // without a compositor the server puts it over black.
    const QColor beneath = compositing ? QColor(200, 200, 200) : QColor(Qt::black);
    const QImage shown = asShown(*window, beneath);
    QVERIFY(shown.save(rendersFolder() + QLatin1Char('/') + QLatin1String(QTest::currentDataTag()) + ".png"));
    // A point of the box clear of its text and icon: its top edge's middle.
    const QColor got = shown.pixelColor(20 + window->width() / 2, 20 + 4);
    const QColor box = window->boxColor();
    const double a = box.alphaF();
    const QColor expected = compositing
        ? QColor::fromRgbF(box.redF() * a + beneath.redF() * (1 - a), box.greenF() * a + beneath.greenF() * (1 - a),
            box.blueF() * a + beneath.blueF() * (1 - a))
        : driver::OVHUDWin::opaqueBoxColor();
    QVERIFY2(qAbs(got.red() - expected.red()) <= 3 && qAbs(got.green() - expected.green()) <= 3
            && qAbs(got.blue() - expected.blue()) <= 3,
        qPrintable(got.name() + QLatin1String(" is not ") + expected.name()));
    // The green text reads on the box as shown: without a compositor at the
    // 4.5:1 that text of its size needs.
    const double textContrast = contrast(got, QColor(35, 126, 91));
    QVERIFY2(textContrast > (compositing ? 3 : 4.5), qPrintable(QString::number(textContrast)));
    // Without a compositor the window is cut to the rounded box: its very
    // corner is not the window's, the box's middle is.
    QCOMPARE(window->mask().isEmpty(), compositing);
    if (!compositing) {
        QVERIFY(!window->mask().contains(QPoint(0, 0)));
        QVERIFY(window->mask().contains(window->rect().center()));
        QCOMPARE(shown.pixelColor(20, 20), QColor(110, 120, 130));
    }
}

QTEST_MAIN(TestHudRender)
#include "tst_hudrender.moc"
