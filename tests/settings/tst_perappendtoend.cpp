// Per-application express-key sets on a real X server, end to end. Two X
// clients take turns as the active window: "paintapp" (window class
// "Paintapp"), whose desktop entry has no StartupWMClass, so the settings
// application stores its set under the file name of the entry's Exec
// program, "paintapp", which is not the window's class; and a Flatpak,
// "sketchpad" (class "Sketchpad"), whose exported entry runs "flatpak run
// --command=sketchpad ... org.example.Sketchpad" without StartupWMClass and
// whose window's _NET_WM_PID is its number inside the sandbox, 2. The real
// driver runs a simulated Tevra M in real time (--sim-devices) whose K8 is
// pressed every half second, and takes the front application from the X
// server's active window as it does on a desktop; the real settings
// application is operated from outside through AT-SPI, its applications
// picked in its chooser. The set made for each in the per-application
// window is what the driver posts while that client is in front, and the
// device-wide key while no window is. Every wait has a deadline.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTest>

#include "controls/kitgeometry.h"
#include "platform/stringtable.h"
#include "store/ovmodels.h"
#include "store/ovpublicdefine.h"
#include "support_desktopsession.h"
#include "support_driverkeys.h"
#include "support_jsonprocess.h"

using namespace store;

namespace {

// Mac key codes: the Tevra M's factory K8 saves (Command-S), paintapp's set's
// K8 copies (Command-C), sketchpad's pastes (Command-V).
constexpr int kKeyS = 1;
constexpr int kKeyC = 8;
constexpr int kKeyV = 9;
// At 0 degrees the Tevra M reports K8 as 0x0100.
const QString kPressK8 = QStringLiteral("report k 02F0010000000000\nreport k 02F0000000000000\nwait 0.5\n");

QString pressScript()
{
    QString script = QStringLiteral("display 1 0 0 1280 1024 main name=\"Built-in\"\n"
                                    "front window\n"
                                    "connect k \"Tevra M\" page=0xFF0A\n");
    for (int i = 0; i < 720; ++i)
        script += kPressK8;
    return script;
}

} // namespace

class TestPerAppEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void setAppliesToTheActiveWindow();

private:
    // Tells the client to take the front or give it up; true once the X
    // server has it.
    bool setFront(JsonProcess &client, bool front);

    DesktopSession m_session;
    // The session's applications folder, reached through a link whose path
    // the keyboard types without Shift (the session's folder has capitals).
    QString m_typedFolder;
};

void TestPerAppEndToEnd::initTestCase()
{
    if (const QString why = DesktopSession::missing(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY2(QFileInfo(QStringLiteral(OV_FRONT_CLIENT)).isExecutable(), OV_FRONT_CLIENT);
    QCOMPARE(QFileInfo(QStringLiteral(OV_FRONT_CLIENT)).fileName(), QStringLiteral("paintapp"));
    QVERIFY2(m_session.start(QStringLiteral("1280x1024")), "Xvfb or dbus-daemon did not start");

    // The entry both programs find in $XDG_DATA_HOME/applications, as a
    // package installs one: no StartupWMClass, the program with a field code.
    const QString applications = m_session.path(QStringLiteral("data/applications"));
    QVERIFY(QDir().mkpath(applications));
    QFile entry(applications + QStringLiteral("/paintapp.desktop"));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Paint App\nExec=" OV_FRONT_CLIENT " %F\n");
    entry.close();
    // As Flathub's export of it reads.
    QFile flatpak(applications + QStringLiteral("/org.example.Sketchpad.desktop"));
    QVERIFY(flatpak.open(QIODevice::WriteOnly));
    flatpak.write("[Desktop Entry]\nType=Application\nName=Sketchpad\nIcon=org.example.Sketchpad\n"
                  "Exec=/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=sketchpad "
                  "--file-forwarding org.example.Sketchpad @@ %F @@\nX-Flatpak=org.example.Sketchpad\n");
    flatpak.close();

    const QString links = QStringLiteral("/tmp/ov%1").arg(QCoreApplication::applicationPid());
    QVERIFY(QDir().mkpath(links));
    m_typedFolder = links + QStringLiteral("/applications");
    QVERIFY(QFile::link(applications, m_typedFolder));
}

void TestPerAppEndToEnd::cleanupTestCase()
{
    if (!m_typedFolder.isEmpty())
        QDir(QFileInfo(m_typedFolder).path()).removeRecursively();
}

bool TestPerAppEndToEnd::setFront(JsonProcess &client, bool front)
{
    const int from = int(client.lines.size());
    client.write(front ? "front\n" : "away\n");
    return client.waitFor(
               [front](const QJsonObject &l) {
                   return l.contains(QStringLiteral("front"))
                       && l.value(QStringLiteral("front")).toBool() == front;
               },
               from)
        >= 0;
}

void TestPerAppEndToEnd::setAppliesToTheActiveWindow()
{
    JsonProcess client(QStringLiteral(OV_FRONT_CLIENT), {}, m_session.env());
    QVERIFY(client.started());
    QVERIFY2(client.waitFor([](const QJsonObject &l) { return l.contains(QStringLiteral("window")); }) >= 0,
        client.errors());
    JsonProcess sandboxed(QStringLiteral(OV_FRONT_CLIENT),
        { QStringLiteral("--class"), QStringLiteral("sketchpad"), QStringLiteral("Sketchpad"), QStringLiteral("--pid"),
            QStringLiteral("2") },
        m_session.env());
    QVERIFY(sandboxed.started());
    QVERIFY2(sandboxed.waitFor([](const QJsonObject &l) { return l.contains(QStringLiteral("window")); }) >= 0,
        sandboxed.errors());
    QVERIFY(setFront(client, true));

    const QString driverData = m_session.path(QStringLiteral("driver"));
    const std::unique_ptr<JsonProcess> driverProcess = m_session.startDriver(pressScript(), driverData);
    QVERIFY(driverProcess);
    JsonProcess &driver = *driverProcess;
    const std::unique_ptr<JsonProcess> appProcess = m_session.startSettings();
    QVERIFY(appProcess);
    JsonProcess &app = *appProcess;
    const int shown = app.waitFor([](const QJsonObject &l) {
        return l.value(QStringLiteral("state")).toObject().value(QStringLiteral("tabs")).toBool();
    });
    QVERIFY2(shown >= 0, app.errors());

    // No set yet: the client in front gets the factory K8.
    int key = -1;
    int at = nextKeyDown(driver, 0, &key);
    QVERIFY2(at >= 0, driver.errors());
    QCOMPARE(key, kKeyS);

    // The sets, as a user makes them: the express-key page, the
    // per-application window; Add with the entry's path typed into the file
    // panel, K8 through the editor (hot-key list entry 3, Copy); Add with
    // the Flatpak picked by its name in the chooser, K8 (entry 4, Paste); OK.
    const platform::StringTable strings({ QStringLiteral("en") });
    const auto t = [&](const char *key) { return strings.text(QLatin1String(key)); };
    const QString press = QStringLiteral("press");
    const QString boardTab = controls::tabLabelLines(t("OVS_MW_T3")).join(QLatin1Char(' '));
    QString done = m_session.operate(QStringLiteral("page tab"), boardTab, { press });
    QVERIFY2(done.startsWith(QLatin1String("ok")), qPrintable(done));
    done = m_session.operate(
        QStringLiteral("push button"), t("OVS_B_Apps") + QLatin1String(": ") + t("OVS_B_K"), { press });
    QVERIFY2(done.startsWith(QLatin1String("ok")), qPrintable(done));
    done = m_session.addApplication(m_typedFolder + QStringLiteral("/paintapp.desktop"));
    QVERIFY2(done.startsWith(QLatin1String("ok")), qPrintable(done));
    done = m_session.operate(QStringLiteral("push button"), t("OVS_BK_T8"), { press });
    QVERIFY2(done.startsWith(QLatin1String("ok")), qPrintable(done));
    done = m_session.chooseHotKey(3);
    QVERIFY2(done.startsWith(QLatin1String("ok")), qPrintable(done));
    done = m_session.addInstalledApplication(QStringLiteral("sketchpad"));
    QVERIFY2(done.startsWith(QLatin1String("ok")), qPrintable(done));
    done = m_session.operate(QStringLiteral("push button"), t("OVS_BK_T8"), { press });
    QVERIFY2(done.startsWith(QLatin1String("ok")), qPrintable(done));
    done = m_session.chooseHotKey(4);
    QVERIFY2(done.startsWith(QLatin1String("ok")), qPrintable(done));
    done = m_session.operate(QStringLiteral("push button"), t("OVS_BK_OK"), { press });
    QVERIFY2(done.startsWith(QLatin1String("ok")), qPrintable(done));

    // Stored under the programs the entries run, the only sets there are.
    const QString ownFile = QStringLiteral(".OVCFGS_") + devKeyFor(Model::TevraM);
    const int saved = DesktopSession::waitForSave(
        driver, at, driverData, ownFile, [](const QVariantMap &root) {
            const QVariantMap sets = root.value(OVCFGBKApp).toMap().value(OVCFGBKAppOptions).toMap();
            const QString k8 = OVCFGBoardKey8 + QLatin1String("Cus");
            return sets.keys() == QStringList { QStringLiteral("paintapp"), QStringLiteral("sketchpad") }
            && sets.value(QStringLiteral("paintapp")).toMap().contains(k8)
            && sets.value(QStringLiteral("sketchpad")).toMap().contains(k8);
        });
    QVERIFY2(saved >= 0, "the driver never saved the sets under \"paintapp\" and \"sketchpad\"");

    // The client in front: the set's K8 (in the driver's store before it
    // saved).
    at = switchesTo(driver, saved + 1, kKeyC);
    QVERIFY2(at >= 0, "the set does not apply while its window is in front");
    // No window in front: the device-wide K8 again.
    QVERIFY(setFront(client, false));
    at = switchesTo(driver, at + 1, kKeyS);
    QVERIFY2(at >= 0, "the set applies while no window is in front");
    // And the set once more when the client comes back to the front.
    QVERIFY(setFront(client, true));
    at = switchesTo(driver, at + 1, kKeyC);
    QVERIFY2(at >= 0, "the set does not apply when its window is in front again");
    // The Flatpak in front: its own set.
    QVERIFY(setFront(sandboxed, true));
    at = switchesTo(driver, at + 1, kKeyV);
    QVERIFY2(at >= 0, "the Flatpak's set does not apply while its window is in front");
    QVERIFY(setFront(sandboxed, false));
    at = switchesTo(driver, at + 1, kKeyS);
    QVERIFY2(at >= 0, "the Flatpak's set applies while no window is in front");

    QCOMPARE(app.stop(), std::optional(0));
    QVERIFY(driver.stop());
}

QTEST_GUILESS_MAIN(TestPerAppEndToEnd)
#include "tst_perappendtoend.moc"
