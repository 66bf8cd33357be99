// The compositors' layout arithmetic: an output's size from its mode, scale
// and transform, the layout after one output turns, and the whole new layout
// that Mutter is sent for a turn.

#include <QTest>

#include "platform/linux/wayland/mutterdisplayconfig.h"
#include "platform/linux/wayland/outputlayout.h"

using namespace platform::native;

// Each *_data slot fills a table of named rows, and QtTest then runs the slot of the same name
// once per row, reading the columns with QFETCH.
class TestOutputLayout : public QObject
{
    Q_OBJECT

private slots:
    void transforms();
    void layoutSizes_data();
    void layoutSizes();
    void resize_data();
    void resize();
    void mutterTurn_data();
    void mutterTurn();
};

void TestOutputLayout::transforms()
{
    // 4..7 mirror as well: the turn is what the driver reads.
    const int degrees[] = { 0, 90, 180, 270, 0, 90, 180, 270, 0 };
    // Transforms 0 to 3 are quarter turns and 4 to 7 the same turns mirrored, so both halves read
    // 0, 90, 180, 270; the ninth entry expects 8, past that range, to read 0.
    for (quint32 t = 0; t < 9; ++t)
        QCOMPARE(degreesFromTransform(t), degrees[t]);
    // Only quarter turns in [0, 360) convert: -90 and 360 are refused rather than wrapped to 270
    // and 0.
    QCOMPARE(transformFromDegrees(270), std::optional<quint32>(3));
    QCOMPARE(transformFromDegrees(-90), std::nullopt);
    QCOMPARE(transformFromDegrees(360), std::nullopt);
}

void TestOutputLayout::layoutSizes_data()
{
    QTest::addColumn<QSize>("mode");
    QTest::addColumn<double>("scale");
    QTest::addColumn<quint32>("transform");
    QTest::addColumn<QSize>("size");
    QTest::newRow("plain") << QSize(1920, 1080) << 1.0 << 0u << QSize(1920, 1080);
    QTest::newRow("scale 2") << QSize(1920, 1080) << 2.0 << 0u << QSize(960, 540);
    // The mode is divided by the scale, then swapped for a quarter turn: 1920/1.5 = 1280 and
    // 1080/1.5 = 720, turned to 720x1280.
    QTest::newRow("scale 1.5, quarter turn") << QSize(1920, 1080) << 1.5 << 1u << QSize(720, 1280);
    QTest::newRow("half turn") << QSize(1920, 1080) << 1.0 << 2u << QSize(1920, 1080);
    // Transform 7 is a mirrored 270, an odd quarter turn, so width and height swap as they do for
    // 3.
    QTest::newRow("mirrored three quarters") << QSize(1920, 1080) << 1.0 << 7u << QSize(1080, 1920);
    // A zero scale leaves the mode's size as it is instead of dividing by it.
    QTest::newRow("no scale") << QSize(1280, 800) << 0.0 << 0u << QSize(1280, 800);
}

void TestOutputLayout::layoutSizes()
{
    QFETCH(QSize, mode);
    QFETCH(double, scale);
    QFETCH(quint32, transform);
    QFETCH(QSize, size);
    QCOMPARE(layoutSize(mode, scale, transform), size);
}

void TestOutputLayout::resize_data()
{
    QTest::addColumn<QList<QRect>>("outputs");
    QTest::addColumn<qsizetype>("turning");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QRect>>("placed");
    const QRect main(0, 0, 1280, 800);
    // The turning output keeps its top-left corner and takes the new size; nothing lies right of
    // it or below it, so no other output moves.
    QTest::newRow("right one turns")
        << QList<QRect> { main, QRect(1280, 0, 960, 540) } << qsizetype(1) << QSize(540, 960)
        << QList<QRect> { main, QRect(1280, 0, 540, 960) };
    // The left output shrinks from 1280 to 800 wide, so the one that touched its right edge at x
    // 1280 moves to x 800.
    QTest::newRow("left one turns, right one follows")
        << QList<QRect> { main, QRect(1280, 0, 960, 540) } << qsizetype(0) << QSize(800, 1280)
        << QList<QRect> { QRect(0, 0, 800, 1280), QRect(800, 0, 960, 540) };
    // The output that touched the bottom edge at y 800 follows it to the new bottom at y 1280.
    QTest::newRow("one below follows")
        << QList<QRect> { main, QRect(0, 800, 1920, 1080) } << qsizetype(0) << QSize(800, 1280)
        << QList<QRect> { QRect(0, 0, 800, 1280), QRect(0, 1280, 1920, 1080) };
    // An output at negative x, left of the turning one, is not moved when that one changes size.
    QTest::newRow("one left stays")
        << QList<QRect> { QRect(-1920, 0, 1920, 1080), main } << qsizetype(1) << QSize(800, 1280)
        << QList<QRect> { QRect(-1920, 0, 1920, 1080), QRect(0, 0, 800, 1280) };
    // An index past the end of the list leaves every rectangle as it was given.
    QTest::newRow("no such output") << QList<QRect> { main } << qsizetype(3) << QSize(1, 1)
                                    << QList<QRect> { main };
}

void TestOutputLayout::resize()
{
    QFETCH(QList<QRect>, outputs);
    QFETCH(qsizetype, turning);
    QFETCH(QSize, size);
    QFETCH(QList<QRect>, placed);
    QCOMPARE(layoutAfterResize(outputs, turning, size), placed);
}

namespace {

// As mutter --headless reported two virtual monitors, the second moved to
// scale 2 in the logical layout mode.
MutterState twoMonitors(quint32 layoutMode)
{
    MutterState state;
    state.serial = 7;
    state.layoutMode = layoutMode;
    state.monitors = {
        { QStringLiteral("Meta-0"), QStringLiteral("MetaVendor"), QStringLiteral("MetaVirtualMonitor"),
          QStringLiteral("0x00"), QStringLiteral("1280x800@60.000"), QSize(1280, 800), false },
        { QStringLiteral("Meta-1"), QStringLiteral("MetaVendor"), QStringLiteral("MetaVirtualMonitor"),
          QStringLiteral("0x01"), QStringLiteral("1920x1080@60.000"), QSize(1920, 1080), false },
    };
    // Only the logical layout mode (1) puts the second monitor at scale 2; in the physical mode
    // (2) both stay at 1, so its geometry is the full 1920x1080.
    const double scale = layoutMode == 1 ? 2.0 : 1.0;
    state.logicalMonitors = {
        { QPoint(0, 0), 1.0, 0, true, { QStringLiteral("Meta-0") } },
        { QPoint(1280, 0), scale, 0, false, { QStringLiteral("Meta-1") } },
    };
    return state;
}

} // namespace

void TestOutputLayout::mutterTurn_data()
{
    QTest::addColumn<quint32>("layoutMode");
    QTest::addColumn<QString>("connector");
    QTest::addColumn<int>("degrees");
    QTest::addColumn<QList<QRect>>("outputsBefore");
    QTest::addColumn<QList<QPoint>>("positions"); // nothing when refused
    QTest::addColumn<QList<quint32>>("transforms");
    const QRect first(0, 0, 1280, 800);
    // Meta-1 at scale 2 is 960x540 in the logical layout; turning it 90 degrees gives transform 1
    // and moves nothing, since nothing lies to its right.
    QTest::newRow("logical, second turns")
        << 1u << QStringLiteral("Meta-1") << 90 << QList<QRect> { first, QRect(1280, 0, 960, 540) }
        << QList<QPoint> { QPoint(0, 0), QPoint(1280, 0) } << QList<quint32> { 0, 1 };
    // In the physical mode Meta-0 turns 270 to transform 3 and becomes 800 wide, so Meta-1 moves
    // from x 1280 to x 800.
    QTest::newRow("physical, first turns and the second moves")
        << 2u << QStringLiteral("Meta-0") << 270 << QList<QRect> { first, QRect(1280, 0, 1920, 1080) }
        << QList<QPoint> { QPoint(0, 0), QPoint(800, 0) } << QList<quint32> { 3, 0 };
    // A refused turn returns no configuration, which the row marks with an empty positions list.
    QTest::newRow("not a quarter turn") << 1u << QStringLiteral("Meta-1") << 45
                                        << QList<QRect> { first, QRect(1280, 0, 960, 540) } << QList<QPoint> {}
                                        << QList<quint32> {};
    QTest::newRow("no such monitor") << 1u << QStringLiteral("DP-9") << 90
                                     << QList<QRect> { first, QRect(1280, 0, 960, 540) } << QList<QPoint> {}
                                     << QList<quint32> {};
}

void TestOutputLayout::mutterTurn()
{
    QFETCH(quint32, layoutMode);
    QFETCH(QString, connector);
    QFETCH(int, degrees);
    QFETCH(QList<QRect>, outputsBefore);
    QFETCH(QList<QPoint>, positions);
    QFETCH(QList<quint32>, transforms);

    const MutterState state = twoMonitors(layoutMode);
    // The starting layout is checked first, so a failed turn below cannot be blamed on a wrong
    // reading of the state.
    const QList<DisplayOutput> outputs = outputsFromMutterState(state);
    QCOMPARE(outputs.size(), outputsBefore.size());
    for (qsizetype i = 0; i < outputs.size(); ++i)
        QCOMPARE(outputs.at(i).geometry, outputsBefore.at(i));
    QVERIFY(outputs.at(0).primary);
    QCOMPARE(outputs.at(1).connector, QStringLiteral("Meta-1"));

    const auto configs = mutterConfigTurned(state, connector, degrees);
    // A configuration comes back exactly when the row expects positions.
    QCOMPARE(configs.has_value(), !positions.isEmpty());
    if (!configs)
        return;
    QCOMPARE(configs->size(), positions.size());
    for (qsizetype i = 0; i < configs->size(); ++i) {
        const MutterLogicalMonitorConfig &config = configs->at(i);
        QCOMPARE(config.position, positions.at(i));
        QCOMPARE(config.transform, transforms.at(i));
        // Everything else is sent back as it was.
        QCOMPARE(config.scale, state.logicalMonitors.at(i).scale);
        QCOMPARE(config.primary, state.logicalMonitors.at(i).primary);
        // Each logical monitor config pairs its single monitor with that monitor's current mode
        // id, so the mode is sent back unchanged.
        QCOMPARE(config.monitors.size(), 1);
        QCOMPARE(config.monitors.first().second, state.monitors.at(i).currentModeId);
    }
}

QTEST_GUILESS_MAIN(TestOutputLayout)
#include "tst_outputlayout.moc"
