// The front application and the driver's notice on the Wayland desktops, each
// compositor started headless once for this program ($OV_COMPOSITOR: sway,
// the default, mutter or kwin), on a private session bus, as an unprivileged
// user when the test runs as root (sway refuses root). Under it the real
// driver runs a simulated Tevra M in real time (--sim-devices) whose K8 is
// pressed every half second, on the Qt platform $OV_DRIVER_QPA names (xcb
// through Xwayland, or wayland with its notice on the layer shell), else on
// the one it chooses itself. An X11 program (xmessage) and, where the
// compositor names native programs, a native one (foot) take the focus in
// turn: each gets its own per-application K8, and the notice that each
// press shows leaves the focus and the front application where they were.
// A compositor that cannot start here is skipped, saying why.

#include <cstring>

#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRasterWindow>
#include <QTest>

#include "headlesscompositor.h"
#include "store/ovmodels.h"
#include "settings/support_driverkeys.h"

namespace {

constexpr int kStartMs = 30000;
// Mac key codes: the Tevra M's factory K8 saves (S); xmessage's set copies
// (C, hot-key preset 3), foot's pastes (a recorded Command-V).
constexpr int kKeyS = 1;
constexpr int kKeyC = 8;
constexpr int kKeyV = 9;
// The app_id of this program's own native window ("--native-window"), the
// native program where foot does not run: it divides by zero on KWin's
// virtual output.
constexpr char kNativeWindowId[] = "ovnativewindow";

QString pressScript(const QString &devKey)
{
    const QString copy = QStringLiteral("{\"OVCFGPenKeyCus\": 1, \"OVCFGPenKeyCusAlias\": \"copy\", "
                                        "\"OVCFGPenKeyCusHotKey\": 3}");
    const QString paste = QStringLiteral(
        "{\"OVCFGPenKeyCus\": 1, \"OVCFGPenKeyCusAlias\": \"paste\", \"OVCFGPenKeyCusHotKey\": 0, "
        "\"OVCFGPenKeyCusCusHotKey\": {\"characters\": \"v\", \"keyCode\": 9, \"modifierFlags\": 1048576}}");
    QString script
        = QStringLiteral("display 1 0 0 1280 1024 main name=\"Built-in\"\n"
                         "front window\n"
                         "connect k \"Tevra M\" page=0xFF0A\n"
                         "notify OVCFGDNotification {\"%1\": {\"c\": \"OVCFGBKApp\", \"k\": "
                         "\"OVCFGBKAppOptions\", \"v\": {\"xmessage\": {\"OVCFGBoardKey8Cus\": %2}, "
                         "\"foot\": {\"OVCFGBoardKey8Cus\": %3}, \"%4\": {\"OVCFGBoardKey8Cus\": %3}}}}\n")
              .arg(devKey, copy, paste, QLatin1String(kNativeWindowId));
    for (int i = 0; i < 720; ++i)
        script += QStringLiteral("report k 02F0010000000000\nreport k 02F0000000000000\nwait 0.5\n");
    return script;
}

// A notice shown from line `from` on, with its window on the screen: the
// notice's line, or -1. Presses in quick succession keep one window shown.
int noticeShown(JsonProcess &driver, int from)
{
    const auto isWindow = [](const QJsonObject &l, bool shown) {
        const QJsonObject window = l.value(QStringLiteral("window")).toObject();
        return window.value(QStringLiteral("name")) == QLatin1String("OVHUDAlert")
            && window.contains(QStringLiteral("shown"))
            && window.value(QStringLiteral("shown")).toBool() == shown;
    };
    const int at = driver.waitFor(
        [](const QJsonObject &l) { return l.contains(QStringLiteral("notice")); }, from, 20000);
    for (int i = at; i >= 0; --i) {
        if (isWindow(driver.lines.at(i), false))
            return -1;
        if (isWindow(driver.lines.at(i), true))
            return at;
    }
    return -1;
}

// Sway's focused window's app_id (a native one) or class (an X11 one).
QString swayFocus(const QString &socket)
{
    QProcess msg;
    msg.start(QStringLiteral("swaymsg"),
        { QStringLiteral("-s"), socket, QStringLiteral("-t"), QStringLiteral("get_tree") });
    if (!msg.waitForFinished(10000))
        return QStringLiteral("(swaymsg does not answer)");
    QList<QJsonObject> nodes { QJsonDocument::fromJson(msg.readAllStandardOutput()).object() };
    while (!nodes.isEmpty()) {
        const QJsonObject node = nodes.takeLast();
        if (node.value(QStringLiteral("focused")).toBool()) {
            const QString appId = node.value(QStringLiteral("app_id")).toString();
            return !appId.isEmpty() ? appId
                                    : node.value(QStringLiteral("window_properties"))
                                          .toObject()
                                          .value(QStringLiteral("class"))
                                          .toString();
        }
        for (const auto &key : { QStringLiteral("nodes"), QStringLiteral("floating_nodes") }) {
            for (const QJsonValue &child : node.value(key).toArray())
                nodes << child.toObject();
        }
    }
    return {};
}

} // namespace

class TestWaylandDesktops : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void setsAndNoticeFollowTheFocus();

private:
    // The focused window as the compositor tells it: the class or app_id,
    // or the X server's active window's class where only that is asked.
    QString focus();

    QString m_name;
    QString m_whyNot;
    HeadlessCompositor m_compositor;
};

void TestWaylandDesktops::initTestCase()
{
    m_name = qEnvironmentVariable("OV_COMPOSITOR", QStringLiteral("sway"));
    HeadlessCompositor::Options options;
    options.outputs = { { QSize(1280, 1024) } };
    options.withX = true;
    options.ownSession = true;
    m_compositor.start(HeadlessCompositor::kindNamed(m_name), options, &m_whyNot);
}

QString TestWaylandDesktops::focus()
{
    if (m_name == QLatin1String("sway"))
        return swayFocus(m_compositor.swaySocket());
    // The X server's active window, asked as the compositor's user.
    const auto ask = [this](const QStringList &arguments) {
        QProcess xprop;
        m_compositor.startClient(xprop, QStringLiteral("xprop"), arguments);
        xprop.waitForFinished(10000);
        return QString::fromUtf8(xprop.readAllStandardOutput());
    };
    const QString active
        = ask({ QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW") }).section(u'#', 1).trimmed();
    if (active.isEmpty() || active.startsWith(QLatin1String("0x0")))
        return {};
    // WM_CLASS(STRING) = "xmessage", "Xmessage"
    return ask({ QStringLiteral("-id"), active.section(u',', 0, 0), QStringLiteral("WM_CLASS") })
        .section(u'"', 3, 3);
}

void TestWaylandDesktops::setsAndNoticeFollowTheFocus()
{
    if (!m_whyNot.isEmpty())
        QSKIP(qPrintable(QStringLiteral("%1 cannot run here: %2").arg(m_name, m_whyNot)));
    QProcessEnvironment driverEnv = m_compositor.clientEnv();
    const QString qpa = qEnvironmentVariable("OV_DRIVER_QPA");
    if (!qpa.isEmpty())
        driverEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), qpa);

    const QString scriptPath = m_compositor.userPath(QStringLiteral("devices.ovs"));
    QFile script(scriptPath);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(pressScript(store::devKeyFor(store::Model::TevraM)).toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther));
    const auto [program, arguments] = m_compositor.asUser(QStringLiteral(OV_DRIVER_BINARY),
        { QStringLiteral("--sim-devices"), scriptPath, QStringLiteral("--data"),
            m_compositor.userPath(QStringLiteral("data")) });
    JsonProcess driver(program, arguments, driverEnv);
    QVERIFY(driver.started());

    // An X11 program takes the focus: its set.
    QProcess xmessage;
    m_compositor.startClient(xmessage, QStringLiteral("xmessage"),
        { QStringLiteral("-geometry"), QStringLiteral("400x200"), QStringLiteral("a drawing") });
    QVERIFY(xmessage.waitForStarted());
    if (m_name == QLatin1String("mutter")) {
        // Mutter gives a new window the focus only after user input, which a
        // headless one never had: the window is activated as a pager does.
        // Until mutter manages the new window it refuses that.
        QDeadlineTimer deadline(kStartMs);
        while (focus().toLower() != QLatin1String("xmessage") && !deadline.hasExpired()) {
            QProcess activate;
            m_compositor.startClient(activate, QStringLiteral("xdotool"),
                { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--class"),
                    QStringLiteral("xmessage"), QStringLiteral("windowactivate") });
            activate.waitForFinished(kStartMs);
            QTest::qWait(100);
        }
    }
    int at = switchesTo(driver, 0, kKeyC);
    QVERIFY2(at >= 0, driver.errors());
    // Each press shows the notice; with it on the screen the X11 program
    // keeps the focus and stays the front application.
    int shown = noticeShown(driver, at);
    QVERIFY2(shown >= 0, driver.errors());
    QTRY_COMPARE_WITH_TIMEOUT(focus().toLower(), QStringLiteral("xmessage"), 5000);
    int key = -1;
    QVERIFY(nextKeyDown(driver, shown, &key) >= 0);
    QCOMPARE(key, kKeyC);
    QCOMPARE(focus().toLower(), QStringLiteral("xmessage"));

    // On Wayland the notice is a surface of sway's overlay layer (3).
    if (m_name == QLatin1String("sway") && qpa == QLatin1String("wayland")) {
        QTRY_VERIFY(m_compositor.log().contains(
            QLatin1String("new layer surface: namespace com.orvane.OrvaneTabletDriver layer 3")));
    }
    // Where the compositor has a layer shell the notice is shown on it.
    QVERIFY(driver.waitFor(
                [](const QJsonObject &l) {
                    return l.value(QStringLiteral("log"))
                        .toString()
                        .startsWith(QLatin1String("cannot keep the notice"));
                },
                0, 0)
        < 0);

    if (m_name == QLatin1String("mutter")) {
        // GNOME tells no client which native window is in front: said once.
        QVERIFY(driver.waitFor([](const QJsonObject &l) {
            return l.value(QStringLiteral("log"))
                .toString()
                .startsWith(QLatin1String("cannot name native Wayland programs in front"));
        }) >= 0);
        xmessage.kill();
        xmessage.waitForFinished();
        return;
    }

    // A native program takes the focus: its set, and the notice leaves it
    // the focus.
    QProcess foot;
    if (m_name == QLatin1String("kwin")) {
        m_compositor.startClient(
            foot, QCoreApplication::applicationFilePath(), { QStringLiteral("--native-window") });
    } else {
        m_compositor.startClient(
            foot, QStringLiteral("foot"), { QStringLiteral("sleep"), QStringLiteral("600") });
    }
    QVERIFY(foot.waitForStarted());
    at = switchesTo(driver, at, kKeyV);
    QVERIFY2(at >= 0, driver.errors());
    shown = noticeShown(driver, at);
    QVERIFY(shown >= 0);
    QVERIFY(nextKeyDown(driver, shown, &key) >= 0);
    QCOMPARE(key, kKeyV);
    if (m_name == QLatin1String("sway"))
        QCOMPARE(swayFocus(m_compositor.swaySocket()), QStringLiteral("foot"));

    // Both gone: the device-wide key again.
    foot.kill();
    xmessage.kill();
    foot.waitForFinished();
    xmessage.waitForFinished();
    QVERIFY(switchesTo(driver, at, kKeyS) >= 0);
}

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--native-window") == 0) {
        QGuiApplication::setDesktopFileName(QLatin1String(kNativeWindowId));
        qputenv("QT_QPA_PLATFORM", "wayland");
        QGuiApplication app(argc, argv);
        QRasterWindow window;
        window.resize(400, 200);
        window.show();
        return app.exec();
    }
    QCoreApplication app(argc, argv);
    TestWaylandDesktops test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_waylanddesktops.moc"
