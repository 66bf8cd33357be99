// The calibration window in a Wayland session, one compositor started
// headless per run ($OV_COMPOSITOR: sway, the default, mutter or kwin). Under
// sway it is drawn through Xwayland (the xcb platform, where qt6-wayland is
// missing): sway maps a new X11 window on the focused output, so the window
// must ask sway to go full screen onto the pen display's output and to take
// the keyboard, as sway's own window tree then shows. Under mutter and KWin
// it is drawn on Wayland itself, and what the compositor told the window
// (its output, full screen, active) is read back; $OV_QPA=wayland draws on
// Wayland under sway too, which gives a window on another output no focus
// unless asked.

#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QWindow>

#include "headlesscompositor.h"
#include "livedisplays.h"
#include "privatebus.h"
#include "platform/displayid.h"
#include "platform/linux/desktopdisplays.h"
#include "settings/calibwin.h"
#include "settings/calibwinctrl.h"
#include "store/ovpublicdefine.h"

namespace {

struct Placed
{
    QString output;
    bool fullscreen = false;
    bool focused = false;
};

// Where sway has the window of this process with that title.
std::optional<Placed> placedBySway(const QString &socket, const QString &title)
{
    QProcess tool;
    tool.start(QStringLiteral("swaymsg"),
               { QStringLiteral("-s"), socket, QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree") });
    if (!tool.waitForFinished(10000))
        return std::nullopt;
    std::function<std::optional<Placed>(const QJsonObject &, const QString &)> find;
    find = [&find, &title](const QJsonObject &node, const QString &output) -> std::optional<Placed> {
        const QString here = node[QStringLiteral("type")].toString() == QStringLiteral("output")
            ? node[QStringLiteral("name")].toString()
            : output;
        if (node[QStringLiteral("pid")].toInt() == ::getpid() && node[QStringLiteral("name")].toString() == title)
            return Placed { here, node[QStringLiteral("fullscreen_mode")].toInt() == 1,
                            node[QStringLiteral("focused")].toBool() };
        for (const QString &key : { QStringLiteral("nodes"), QStringLiteral("floating_nodes") }) {
            for (const QJsonValue &child : node[key].toArray()) {
                if (auto found = find(child.toObject(), here))
                    return found;
            }
        }
        return std::nullopt;
    };
    return find(QJsonDocument::fromJson(tool.readAllStandardOutput()).object(), QString());
}

QStringList connectorNames(HeadlessCompositor::Kind kind)
{
    switch (kind) {
    case HeadlessCompositor::Kind::Sway: return { QStringLiteral("HEADLESS-1"), QStringLiteral("HEADLESS-2") };
    case HeadlessCompositor::Kind::Mutter: return { QStringLiteral("Meta-0"), QStringLiteral("Meta-1") };
    case HeadlessCompositor::Kind::KWin: return { QStringLiteral("Virtual-0"), QStringLiteral("Virtual-1") };
    }
    return {};
}

} // namespace

class TestCalibWinWayland : public QObject
{
    Q_OBJECT

public:
    TestCalibWinWayland(HeadlessCompositor &compositor, HeadlessCompositor::Kind kind, QString whyNot)
        : m_compositor(compositor)
        , m_kind(kind)
        , m_whyNot(std::move(whyNot))
    { }

private slots:
    void coversThePenDisplay_data();
    void coversThePenDisplay();

private:
    HeadlessCompositor &m_compositor;
    HeadlessCompositor::Kind m_kind;
    QString m_whyNot;
};

void TestCalibWinWayland::coversThePenDisplay_data()
{
    QTest::addColumn<int>("index"); // in the displays' list: 0 is the main one
    QTest::newRow("the other display") << 1;
    QTest::newRow("the main display") << 0;
}

void TestCalibWinWayland::coversThePenDisplay()
{
    if (!m_whyNot.isEmpty())
        QSKIP(qPrintable(m_whyNot));
    QFETCH(int, index);
    QString note;
    const auto displays = platform::native::createDesktopDisplays(&note);
    QTRY_COMPARE_WITH_TIMEOUT(displays->displays().size(), 2, 10000);
    const quint32 pen = displays->displays().at(index).id;
    QString output;
    for (const QString &name : connectorNames(m_kind)) {
        if (platform::displayIdFor(name, {}) == pen)
            output = name;
    }
    QVERIFY2(!output.isEmpty(), qPrintable(note));

    LiveDisplaysPlatform live(*displays, platform::kSettingBundleId);
    PenDisplayPage page;
    page.monitor = { { store::OVCFGMonitorMap, qint64(2) }, { store::OVCFGMonitorNumber, qint64(pen) } };
    settings::CalibWinCtrl ctrl(live.platform, QStringLiteral("CalibWinCtrl"), &page);
    ctrl.calibInit();
    live.sim.runLoop.drain();
    QVERIFY(ctrl.window()->isVisible());
    if (m_kind == HeadlessCompositor::Kind::Sway) {
        const QString title = ctrl.window()->windowTitle();
        std::optional<Placed> placed;
        QTRY_VERIFY_WITH_TIMEOUT((placed = placedBySway(m_compositor.swaySocket(), title))
                                     && placed->output == output && placed->fullscreen && placed->focused,
                                 10000);
    } else {
        QWindow *window = ctrl.window()->windowHandle();
        QTRY_VERIFY_WITH_TIMEOUT(window->isActive() && window->screen()->name() == output
                                     && window->windowStates() & Qt::WindowFullScreen
                                     && window->geometry() == window->screen()->geometry(),
                                 10000);
    }
    ctrl.clickOK();
    live.sim.runLoop.drain();
}

int main(int argc, char **argv)
{
    const auto kind = HeadlessCompositor::kindNamed(qEnvironmentVariable("OV_COMPOSITOR"));
    // sway refuses root, and its X server lets in only the user that runs
    // it: as root, the test runs itself again as that user.
    if (kind == HeadlessCompositor::Kind::Sway && ::geteuid() == 0
        && qEnvironmentVariableIsEmpty("OV_TEST_UNPRIVILEGED")) {
        const QStringList asNobody = HeadlessCompositor::nobodyCommand();
        if (!asNobody.isEmpty()) {
            qputenv("OV_TEST_UNPRIVILEGED", "1");
            std::vector<QByteArray> words;
            for (const QString &word : asNobody)
                words.push_back(QFile::encodeName(word));
            for (int i = 0; i < argc; ++i)
                words.emplace_back(argv[i]);
            std::vector<char *> args;
            for (QByteArray &word : words)
                args.push_back(word.data());
            args.push_back(nullptr);
            ::execv(args.front(), args.data());
        }
    }
    // mutter offers its DisplayConfig on a bus of the test's own.
    PrivateBus bus;
    if (kind == HeadlessCompositor::Kind::Mutter && PrivateBus::installed())
        bus.start();
    HeadlessCompositor compositor;
    QString why;
    // sway's plain run draws through Xwayland; $OV_QPA=wayland draws on
    // Wayland itself there too.
    const bool withX = kind == HeadlessCompositor::Kind::Sway && qEnvironmentVariable("OV_QPA") != QLatin1String("wayland");
    if (compositor.start(kind, &why, withX)) {
        if (kind == HeadlessCompositor::Kind::Sway)
            qputenv("SWAYSOCK", compositor.swaySocket().toUtf8());
        if (withX) {
            const QByteArray display = compositor.xDisplay(&why);
            if (!display.isEmpty()) {
                qputenv("DISPLAY", display);
                qputenv("QT_QPA_PLATFORM", "xcb");
            }
        } else {
            qputenv("QT_QPA_PLATFORM", "wayland");
        }
    }
    QApplication app(argc, argv);
    TestCalibWinWayland test(compositor, kind, why);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_calibwinwayland.moc"
