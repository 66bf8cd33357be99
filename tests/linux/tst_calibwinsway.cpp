// The calibration window under sway, drawn through Xwayland (the xcb
// platform, which the settings program takes where qt6-wayland is missing):
// sway maps a new X11 window on the focused output, so the window must ask
// sway to go full screen onto the pen display's output and to take the
// keyboard. Read back from sway's own window tree.

#include <unistd.h>

#include <pwd.h>

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include "headlesscompositor.h"
#include "livedisplays.h"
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

} // namespace

class TestCalibWinSway : public QObject
{
    Q_OBJECT

public:
    TestCalibWinSway(HeadlessCompositor &sway, QString whyNot)
        : m_sway(sway)
        , m_whyNot(std::move(whyNot))
    { }

private slots:
    void coversThePenDisplay_data();
    void coversThePenDisplay();

private:
    HeadlessCompositor &m_sway;
    QString m_whyNot;
};

void TestCalibWinSway::coversThePenDisplay_data()
{
    QTest::addColumn<QString>("output");
    // The first output is the focused one when sway starts.
    QTest::newRow("the other output") << QStringLiteral("HEADLESS-2");
    QTest::newRow("the focused output") << QStringLiteral("HEADLESS-1");
}

void TestCalibWinSway::coversThePenDisplay()
{
    if (!m_whyNot.isEmpty())
        QSKIP(qPrintable(m_whyNot));
    QFETCH(QString, output);
    QString note;
    const auto displays = platform::native::createDesktopDisplays(&note);
    QCOMPARE(note, QStringLiteral("displays through wlroots' output management"));
    QTRY_COMPARE_WITH_TIMEOUT(displays->displays().size(), 2, 10000);
    const quint32 pen = platform::displayIdFor(output, {});

    LiveDisplaysPlatform live(*displays, platform::kSettingBundleId);
    PenDisplayPage page;
    page.monitor = { { store::OVCFGMonitorMap, qint64(2) }, { store::OVCFGMonitorNumber, qint64(pen) } };
    settings::CalibWinCtrl ctrl(live.platform, QStringLiteral("CalibWinCtrl"), &page);
    ctrl.calibInit();
    live.sim.runLoop.drain();
    QVERIFY(ctrl.window()->isVisible());
    const QString title = ctrl.window()->windowTitle();
    std::optional<Placed> placed;
    QTRY_VERIFY_WITH_TIMEOUT((placed = placedBySway(m_sway.swaySocket(), title))
                                 && placed->output == output && placed->fullscreen && placed->focused,
                             10000);
    ctrl.clickOK();
    live.sim.runLoop.drain();
}

int main(int argc, char **argv)
{
    // sway refuses root, and its X server lets in only the user that runs
    // it: as root, the test runs itself again as that user.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("OV_TEST_UNPRIVILEGED")) {
        const passwd *nobody = getpwnam("nobody");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (nobody && !setpriv.isEmpty()) {
            qputenv("OV_TEST_UNPRIVILEGED", "1");
            std::vector<QByteArray> words { QFile::encodeName(setpriv), "--reuid=" + QByteArray::number(nobody->pw_uid),
                                            "--regid=" + QByteArray::number(nobody->pw_gid), "--clear-groups" };
            for (int i = 0; i < argc; ++i)
                words.emplace_back(argv[i]);
            std::vector<char *> args;
            for (QByteArray &word : words)
                args.push_back(word.data());
            args.push_back(nullptr);
            ::execv(args.front(), args.data());
        }
    }
    HeadlessCompositor sway;
    QString why;
    if (sway.start(HeadlessCompositor::Kind::Sway, &why, true)) {
        const QByteArray display = sway.xDisplay(&why);
        if (!display.isEmpty()) {
            qputenv("DISPLAY", display);
            qputenv("QT_QPA_PLATFORM", "xcb");
            qputenv("SWAYSOCK", sway.swaySocket().toUtf8());
        }
    }
    QApplication app(argc, argv);
    TestCalibWinSway test(sway, why);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_calibwinsway.moc"
