// The displays of a Wayland session through each compositor's own interface,
// against the compositor started headless: the outputs keep the compositor's
// connector names (so their ids are the same whatever Qt platform reads
// them), and a rotation that the driver asks for turns the output as the
// compositor itself then reports it, and reads back.

#include <linux/input-event-codes.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include "edidfixture.h"
#include "fixedoutputs.h"
#include "headlesscompositor.h"
#include "platform/displayid.h"
#include "platform/linux/desktopdisplays.h"
#include "platform/linux/uinputeventposter.h"
#include "platform/linux/uinputtranslator.h"
#include "platform/linux/wayland/compositordisplays.h"
#include "privatebus.h"

using Kind = HeadlessCompositor::Kind;

Q_DECLARE_METATYPE(HeadlessCompositor::Kind)

namespace {

// The turn of the output on connector as the compositor reports it through a
// tool of its own desktop; -1 when it does not say.
int reportedRotation(Kind kind, const HeadlessCompositor &compositor, const QString &connector)
{
    QProcess tool;
    switch (kind) {
    case Kind::Mutter: {
        tool.start(QStringLiteral("gdbus"),
                   { QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("-d"),
                     QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("-o"),
                     QStringLiteral("/org/gnome/Mutter/DisplayConfig"), QStringLiteral("-m"),
                     QStringLiteral("org.gnome.Mutter.DisplayConfig.GetCurrentState") });
        if (!tool.waitForFinished(10000))
            return -1;
        // A logical monitor: (x, y, scale, transform, primary, [(connector, ...
        const QRegularExpression logical(
            QStringLiteral(R"(\(-?\d+, -?\d+, [\d.]+, (?:uint32 )?(\d+), (?:true|false), \[\('%1')")
                .arg(QRegularExpression::escape(connector)));
        const auto match = logical.match(QString::fromUtf8(tool.readAllStandardOutput()));
        return match.hasMatch() ? match.captured(1).toInt() * 90 : -1;
    }
    case Kind::Sway: {
        tool.start(QStringLiteral("swaymsg"), { QStringLiteral("-s"), compositor.swaySocket(), QStringLiteral("-r"),
                                                QStringLiteral("-t"), QStringLiteral("get_outputs") });
        if (!tool.waitForFinished(10000))
            return -1;
        const QJsonArray outputs = QJsonDocument::fromJson(tool.readAllStandardOutput()).array();
        for (const QJsonValue &output : outputs) {
            if (output[QStringLiteral("name")].toString() != connector)
                continue;
            // sway names its turns clockwise: its "270" is wl_output's
            // transform 90, a quarter turn counter-clockwise.
            const QString transform = output[QStringLiteral("transform")].toString();
            return transform == QStringLiteral("normal") ? 0 : (360 - transform.toInt()) % 360;
        }
        return -1;
    }
    case Kind::KWin: {
        // kscreen-doctor needs a Qt 5 wayland platform; wayland-info shows
        // the same through wl_output, which every client sees.
        tool.start(QStringLiteral("wayland-info"), {});
        if (!tool.waitForFinished(10000))
            return -1;
        const QRegularExpression output(
            QStringLiteral(R"(\tname: %1\n(?:\t[^\n]*\n)*?\t[^\n]*output_transform: (\w+))")
                .arg(QRegularExpression::escape(connector)));
        const auto match = output.match(QString::fromUtf8(tool.readAllStandardOutput()));
        if (!match.hasMatch())
            return -1;
        return match.captured(1) == QStringLiteral("normal") ? 0 : match.captured(1).toInt();
    }
    }
    return -1;
}

} // namespace

class TestCompositorDisplays : public QObject
{
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("."))); }
    void turnsTheOutput_data();
    void turnsTheOutput();
    void namedByTheKernel();
    void penLandsOnTheOutput_data();
    void penLandsOnTheOutput();
};

void TestCompositorDisplays::turnsTheOutput_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QSize>("secondSize"); // in the layout, before the turn
    // The second output at scale 2 takes half its mode in the layout.
    QTest::newRow("sway") << Kind::Sway << QStringLiteral("wlroots' output management") << QStringLiteral("HEADLESS-1")
                          << QStringLiteral("HEADLESS-2") << HeadlessCompositor::kSecondOutput / 2;
    // KWin's virtual outputs are all of the first's size.
    QTest::newRow("kwin") << Kind::KWin << QStringLiteral("KDE's output management") << QStringLiteral("Virtual-0")
                          << QStringLiteral("Virtual-1") << HeadlessCompositor::kFirstOutput;
    QTest::newRow("mutter") << Kind::Mutter << QStringLiteral("GNOME's DisplayConfig") << QStringLiteral("Meta-0")
                            << QStringLiteral("Meta-1") << HeadlessCompositor::kSecondOutput;
}

void TestCompositorDisplays::turnsTheOutput()
{
    QFETCH(Kind, kind);
    QFETCH(QString, interface);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QSize, secondSize);

    HeadlessCompositor compositor;
    QString why;
    if (!compositor.start(kind, &why))
        QSKIP(qPrintable(why));

    QString note;
    const auto displays = platform::native::createDesktopDisplays(&note);
    QCOMPARE(note, QStringLiteral("displays through %1").arg(interface));
    // A compositor may list its outputs before it lights them.
    QTRY_COMPARE_WITH_TIMEOUT(displays->displays().size(), 2, 10000);
    const QList<platform::DisplayInfo> before = displays->displays();
    QVERIFY(before.at(0).main);
    QCOMPARE(before.at(0).bounds.topLeft(), QPointF(0, 0));
    // Named after the compositor's connectors, which have no EDID here; the
    // other display stands right of the main one.
    const QStringList connectors { first, second };
    QString turning;
    for (const QString &connector : connectors) {
        if (platform::displayIdFor(connector, {}) == before.at(1).id)
            turning = connector;
    }
    QVERIFY2(!turning.isEmpty(), "the second display is not named after a connector");
    QVERIFY(before.at(0).id != before.at(1).id);
    QVERIFY(before.at(0).id == platform::displayIdFor(first, {}) || before.at(0).id == platform::displayIdFor(second, {}));
    const QSizeF size = before.at(1).bounds.size();
    QCOMPARE(before.at(1).bounds.topLeft(), QPointF(before.at(0).bounds.width(), 0));
    QVERIFY(size == QSizeF(HeadlessCompositor::kFirstOutput) || size == QSizeF(secondSize));

    int changes = 0;
    displays->onChanged([&changes] { ++changes; });
    const quint32 id = before.at(1).id;
    QVERIFY(displays->setRotation(id, 90));
    QCOMPARE(reportedRotation(kind, compositor, turning), 90);
    QCOMPARE(displays->rotation(id), 90);
    QCOMPARE(displays->displays().at(1).bounds.size(), size.transposed());
    QTRY_VERIFY(changes > 0);

    QVERIFY(displays->setRotation(id, 180));
    QCOMPARE(reportedRotation(kind, compositor, turning), 180);
    QVERIFY(displays->setRotation(id, 0));
    QCOMPARE(reportedRotation(kind, compositor, turning), 0);
    QCOMPARE(displays->rotation(id), 0);
    QCOMPARE(displays->displays().at(1).bounds.size(), size);

    QTest::ignoreMessage(QtWarningMsg,
                         QStringLiteral("cannot rotate display %1 to 45 degrees: not a quarter turn")
                             .arg(QString::number(id, 16).toUpper().rightJustified(8, u'0'))
                             .toUtf8().constData());
    QVERIFY(!displays->setRotation(id, 45));
}

void TestCompositorDisplays::namedByTheKernel()
{
    // The compositor names the connectors; the kernel shows the EDID of the
    // one that has a monitor behind it.
    QTemporaryDir drm;
    QVERIFY(QDir(drm.path()).mkpath(QStringLiteral("card1-DP-1")));
    QFile edid(drm.filePath(QStringLiteral("card1-DP-1/edid")));
    QVERIFY(edid.open(QIODevice::WriteOnly));
    edid.write(monitorEdid());
    edid.close();
    platform::native::CompositorDisplays displays(
        std::make_unique<FixedOutputs>(QList { output(QStringLiteral("eDP-1"), QRect(0, 0, 1920, 1200), true),
                                               output(QStringLiteral("DP-1"), QRect(1920, 0, 1920, 1200)) }),
        drm.path());
    const QList<platform::DisplayInfo> list = displays.displays();
    QCOMPARE(list.size(), 2);
    QVERIFY(list.at(0).builtin);
    QVERIFY(list.at(0).productName.isEmpty());
    QCOMPARE(list.at(0).id, platform::displayIdFor(QStringLiteral("eDP-1"), {}));
    QVERIFY(!list.at(1).builtin);
    QCOMPARE(list.at(1).productName, QStringLiteral("DELL U2415"));
    QCOMPARE(list.at(1).vendor, 0x10ACu);
    QCOMPARE(list.at(1).id, platform::displayIdFor(QStringLiteral("DP-1"), monitorEdid()));

    const QString line = QStringLiteral("cannot rotate display %1 to 90 degrees: the compositor refused")
                             .arg(QString::number(list.at(1).id, 16).toUpper().rightJustified(8, u'0'));
    QTest::ignoreMessage(QtWarningMsg, line.toUtf8().constData());
    QVERIFY(!displays.setRotation(list.at(1).id, 90));
    QTest::ignoreMessage(QtWarningMsg, "cannot rotate display 00000000 to 90 degrees: no such display");
    QVERIFY(!displays.setRotation(0, 90));
}

// The virtual pen is an absolute device over the union of the displays'
// bounds. sway and mutter map such a device onto their whole layout, so a
// point posted at a display's centre must land there in the compositor's
// layout: the layouts as measured, two outputs, the second at scale 2 (sway
// and mutter in its logical layout mode count it at half its mode; mutter's
// default physical layout mode at its whole mode). KWin maps a tablet onto
// one output instead (its device's, else the active window's): the driver
// assigns the pen that output (tst_kwininputdevice); no row here.
void TestCompositorDisplays::penLandsOnTheOutput_data()
{
    QTest::addColumn<QList<QRect>>("layout");
    QTest::addColumn<int>("primary");
    QTest::addColumn<int>("target");
    const QRect first(0, 0, 1280, 800);
    QTest::newRow("sway, scaled second") << QList { first, QRect(1280, 0, 960, 540) } << 0 << 1;
    QTest::newRow("mutter physical") << QList { first, QRect(1280, 0, 1920, 1080) } << 0 << 1;
    QTest::newRow("mutter logical") << QList { first, QRect(1280, 0, 960, 540) } << 0 << 1;
    QTest::newRow("main one right of the other") << QList { first, QRect(1280, 0, 960, 540) } << 1 << 0;
    QTest::newRow("second above, left of the main") << QList { QRect(0, 540, 1280, 800), QRect(-960, 0, 960, 540) }
                                                    << 0 << 1;
}

void TestCompositorDisplays::penLandsOnTheOutput()
{
    QFETCH(QList<QRect>, layout);
    QFETCH(int, primary);
    QFETCH(int, target);
    QList<platform::native::DisplayOutput> outputs;
    QRect layoutBox;
    for (qsizetype i = 0; i < layout.size(); ++i) {
        outputs.append(output(QStringLiteral("OUT-%1").arg(i), layout.at(i), i == primary));
        layoutBox |= layout.at(i);
    }
    platform::native::CompositorDisplays displays(std::make_unique<FixedOutputs>(outputs), QString());
    const QList<platform::DisplayInfo> list = displays.displays();
    const quint32 targetId = platform::displayIdFor(QStringLiteral("OUT-%1").arg(target), {});
    QRectF bounds;
    for (const platform::DisplayInfo &display : list) {
        if (display.id == targetId)
            bounds = display.bounds;
    }
    QVERIFY(!bounds.isEmpty());

    const QRectF desktop = platform::native::desktopOf(list);
    const platform::native::UinputTranslator translator(desktop);
    const QPointF centre = bounds.center();
    int maxX = 0;
    int maxY = 0;
    for (const platform::native::AbsAxis &axis : platform::native::penDescription(desktop).axes) {
        if (axis.code == ABS_X)
            maxX = axis.maximum;
        if (axis.code == ABS_Y)
            maxY = axis.maximum;
    }
    QVERIFY(maxX > 0 && maxY > 0);
    // The compositor: the axis's share of its range over the layout.
    const QPointF landed(layoutBox.x() + double(translator.penX(centre.x())) / maxX * layoutBox.width(),
                         layoutBox.y() + double(translator.penY(centre.y())) / maxY * layoutBox.height());
    const QPointF expected = QPointF(layout.at(target).topLeft()) + QPointF(layout.at(target).width(), layout.at(target).height()) / 2;
    QVERIFY2((landed - expected).manhattanLength() <= 2,
             qPrintable(QStringLiteral("landed at %1,%2").arg(landed.x()).arg(landed.y())));
}

int main(int argc, char **argv)
{
    // A bus of its own: mutter takes its names there.
    PrivateBus bus;
    if (PrivateBus::installed())
        bus.start();
    QGuiApplication app(argc, argv);
    TestCompositorDisplays test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_compositordisplays.moc"
