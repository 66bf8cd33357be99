// The driver's floating box on a live X server that runs no compositing
// manager (Xvfb, as under openbox or i3): told so by the displays, it is
// drawn opaque and cut to its rounded shape, so that the screen shows its
// light colour under the text rather than dark grey, and the desktop at its
// corners. Skipped without Xvfb or Qt's xcb platform plugin.

#include <QApplication>
#include <QDir>
#include <QTest>

#include "driver/ovhudwin.h"
#include "platform/linux/xrandrdisplays.h"
#include "x11screen.h"
#include "xvfbserver.h"

namespace {

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
        && std::abs(a.blue() - b.blue()) <= 3;
}

} // namespace

class TestHudWinX11 : public QObject
{
    Q_OBJECT
public:
    TestHudWinX11(QByteArray display, QString whyNot)
        : m_display(std::move(display))
        , m_whyNot(std::move(whyNot))
    { }

private slots:
    void opaqueWithoutCompositor();

private:
    QByteArray m_display;
    QString m_whyNot;
};

void TestHudWinX11::opaqueWithoutCompositor()
{
    if (m_display.isEmpty())
        QSKIP(qPrintable(m_whyNot));
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Qt's xcb platform plugin is not installed");
    QString why;
    auto displays = platform::native::XRandrDisplays::connect(m_display, &why);
    QVERIFY2(displays, qPrintable(why));
    QVERIFY(!displays->compositingManagerRunning());

    // The notice's box: white 0.9 at alpha 0.4, radius 15.
    const QRect place(100, 100, 260, 60);
    const QImage desktop = screenPixels(m_display, place);
    QVERIFY(!desktop.isNull());
    driver::OVHUDWin window(QColor::fromRgbF(0.9, 0.9, 0.9, 0.4), 15);
    window.setTranslucent(displays->compositingManagerRunning());
    window.setGeometry(place);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QColor box = driver::OVHUDWin::opaqueBoxColor();
    QTRY_VERIFY(near(screenPixels(m_display, place).pixelColor(place.width() / 2, place.height() / 2), box));
    const QImage shown = screenPixels(m_display, place);
    const QString folder = qEnvironmentVariable("OV_BUILD_DIR", QDir::tempPath()) + QLatin1String("/renders");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(shown.save(folder + QLatin1String("/notice-box-x11-no-compositor.png")));
    // The box all along its middle row; its very corner is the desktop's.
    for (int x = 16; x < place.width() - 16; ++x)
        QVERIFY2(near(shown.pixelColor(x, place.height() / 2), box), qPrintable(QString::number(x)));
    QCOMPARE(shown.pixel(0, 0), desktop.pixel(0, 0));
    QCOMPARE(shown.pixel(place.width() - 1, place.height() - 1), desktop.pixel(place.width() - 1, place.height() - 1));
}

int main(int argc, char **argv)
{
    XvfbServer xvfb;
    QString why;
    const QByteArray display = xvfb.startForQt(&why);
    QApplication app(argc, argv);
    TestHudWinX11 test(display, why);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hudwinx11.moc"
