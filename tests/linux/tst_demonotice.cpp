// The demo's on-screen notice on a desktop without a compositing manager:
// the driver runs its simulated devices (--sim-devices, as scripts/demo
// runs it) on a private Xvfb server with openbox, an express key shows its
// notice, and the screen is read back. The notice must be read where the
// server draws a translucent window over black: its text needs a contrast
// of at least 4.5:1 against the box it stands on. Skipped where Xvfb,
// openbox, xdotool or Qt's xcb platform plugin is missing.

#include <cmath>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "openboxsession.h"
#include "store/ovmodels.h"
#include "x11screen.h"

namespace {

constexpr int kScreenWidth = 1280; // the Xvfb screen of XvfbServer, pixels
constexpr int kScreenHeight = 800;
constexpr int kDeadlineMs = 20000;

// WCAG's relative luminance and contrast ratio.
double luminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The smallest rectangle around the pixels that differ between two images
// of one size.
QRect changed(const QImage &before, const QImage &after)
{
    QRect box;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The colour most pixels of an area have.
QColor commonest(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(best))
            best = it.key();
    return QColor(best);
}

} // namespace

class TestDemoNotice : public QObject
{
    Q_OBJECT
private slots:
    void readableWithoutCompositor();
};

void TestDemoNotice::readableWithoutCompositor()
{
    XvfbServer xvfb;
    QString why;
    const QByteArray display = xvfb.start(&why);
    if (display.isEmpty())
        QSKIP(qPrintable(why));
    OpenboxSession session;
    if (!session.start(display, &why))
        QSKIP(qPrintable(why));

    // Tevra M's express key 8 undoes, with its notice; pressed every second,
    // the notice stays up while the screen is read. The script's display is
    // the server's screen, as the demo's names one; the server's own stands.
    const QString key = store::devKeyFor(store::Model::TevraM);
    QString script = QStringLiteral("languages en\ndisplay 1 0 0 1280 800 main\n"
                                    "connect k \"Tevra M\" page=0xFF0A product=\"Tevra M\"\n"
                                    "notify OVCFGDNotification {\"%1\": {\"c\": \"OVCFGBoardKey\", "
                                    "\"k\": \"OVCFGBoardKey8\", \"v\": 6}}\nwait 1\n")
                         .arg(key);
    for (int i = 0; i < 15; ++i)
        script += QStringLiteral("report k 02F0010000000000\nreport k 02F0000000000000\nwait 1\n");
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("notice.ovs")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    file.close();

    const QRect band(0, kScreenHeight - 260, kScreenWidth, 260);
    const QImage before = screenPixels(display, band);
    QVERIFY(!before.isNull());

    QProcessEnvironment env = session.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Qt's xcb platform loads libxkbcommon-x11, whose strndup() length runs
    // past the server's reply (the name inside ends earlier).
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
        (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("strict_string_checks=0"));
    QProcess driver;
    driver.setProcessEnvironment(env);
    driver.setStandardErrorFile(QProcess::nullDevice());
    driver.start(QStringLiteral(OV_DRIVER_BINARY),
        { QStringLiteral("--sim-devices"), file.fileName(), QStringLiteral("--data"), dir.filePath(QStringLiteral("data")) });
    auto stop = qScopeGuard([&driver] {
        driver.terminate();
        if (!driver.waitForFinished(10000))
            driver.kill();
        driver.waitForFinished(5000);
    });

    // The driver's lines: its display source, then the notice shown.
    QStringList lines;
    bool shown = false;
    const QDeadlineTimer deadline(kDeadlineMs);
    while (!shown && !deadline.hasExpired() && driver.state() != QProcess::NotRunning) {
        driver.waitForReadyRead(100);
        while (driver.canReadLine()) {
            const QByteArray line = driver.readLine().trimmed();
            lines << QString::fromUtf8(line);
            const QJsonObject window = QJsonDocument::fromJson(line).object().value("window").toObject();
            shown = shown
                || (window.value("name").toString() == QLatin1String("OVHUDAlert")
                    && window.value("shown").toBool());
        }
    }
    QVERIFY2(shown, qPrintable(lines.join(u'\n')));
    // The displays are the X server's, which says no compositor runs.
    QVERIFY2(lines.filter(QStringLiteral("displays through XRandR")).size() == 1, qPrintable(lines.join(u'\n')));
    QVERIFY2(lines.filter(QStringLiteral("cannot declare display 1: the displays are the display server's")).size()
            == 1,
        qPrintable(lines.join(u'\n')));

    // The notice on the screen: what changed in the band, 60 pixels high.
    QRect notice;
    QImage after;
    QVERIFY(QTest::qWaitFor(
        [&] {
            after = screenPixels(display, band);
            notice = after.isNull() ? QRect() : changed(before, after);
            return notice.height() >= 58 && notice.width() > 100;
        },
        kDeadlineMs));
    QDir renders(qEnvironmentVariable("OV_BUILD_DIR", QDir::tempPath()));
    QVERIFY(renders.mkpath(QStringLiteral("renders")) && renders.cd(QStringLiteral("renders")));
    QVERIFY(after.save(renders.filePath(QStringLiteral("demo-notice-no-compositor.png"))));

    // Its text field: right of the icon (58 pixels in), 15 to 45 down.
    const QRect text(notice.left() + 58, notice.top() + 15, notice.width() - 58 - 10, 30);
    const QColor box = commonest(after, text);
    QColor darkest = box;
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x)
            if (luminance(after.pixelColor(x, y)) < luminance(darkest))
                darkest = after.pixelColor(x, y);
    const double ratio = contrast(box, darkest);
    qInfo("notice text %s on %s: %.2f:1", qPrintable(darkest.name()), qPrintable(box.name()), ratio);
    QVERIFY2(ratio >= 4.5,
        qPrintable(QStringLiteral("text %1 on %2: %3:1").arg(darkest.name(), box.name()).arg(ratio)));
}

QTEST_MAIN(TestDemoNotice)
#include "tst_demonotice.moc"
