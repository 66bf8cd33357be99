// The first start without a tablet, end to end: the real driver runs with no
// device (--sim-devices, a display only), the real settings application shows
// its no-device view on an X server of its own (Xvfb), and the test finds the
// window's commands there through AT-SPI, as a screen reader would, meets
// the alert of a setup guide that no application opens, and quits the driver
// with them. Every wait has a deadline.

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTest>

#include "platform/stringtable.h"
#include "support_desktopsession.h"
#include "support_jsonprocess.h"

class TestNoDeviceEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandsWithoutTablet_data();
    void commandsWithoutTablet();

private:
    DesktopSession m_session;
};

void TestNoDeviceEndToEnd::initTestCase()
{
    const QString missing = DesktopSession::missing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY2(m_session.start(QStringLiteral("1280x1024")), "Xvfb or dbus-daemon did not start");
}

void TestNoDeviceEndToEnd::commandsWithoutTablet_data()
{
    QTest::addColumn<QByteArray>("opener"); // the desktop's xdg-open; empty: none

    // Nothing on the path to hand a document to: the application knows at once.
    QTest::newRow("no opener") << QByteArray();
    // A desktop with its opener but no application for PDF files: xdg-open
    // says so by its exit code after it was started.
    QTest::newRow("opener without a PDF viewer")
        << QByteArray("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
}

void TestNoDeviceEndToEnd::commandsWithoutTablet()
{
    QFETCH(QByteArray, opener);

    const QString row = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    const std::unique_ptr<JsonProcess> driverProcess
        = m_session.startDriver(QStringLiteral("display 1 0 0 1920 1080 main name=\"Built-in\"\nwait 120\n"),
            m_session.path(QStringLiteral("driver-") + row));
    QVERIFY(driverProcess);
    JsonProcess &driver = *driverProcess;
    // A desktop without an application for PDF files.
    QProcessEnvironment env = m_session.settingsEnv();
    const QString noPrograms = m_session.path(QStringLiteral("programs-") + row);
    QVERIFY(QDir().mkpath(noPrograms));
    if (!opener.isEmpty()) {
        QFile xdgOpen(noPrograms + QStringLiteral("/xdg-open"));
        QVERIFY(xdgOpen.open(QIODevice::WriteOnly));
        QCOMPARE(xdgOpen.write(opener), opener.size());
        xdgOpen.close();
        QVERIFY(xdgOpen.setPermissions(xdgOpen.permissions() | QFile::ExeOwner | QFile::ExeUser));
    }
    env.insert(QStringLiteral("PATH"), noPrograms);
    for (const char *name : { "BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION",
             "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION" })
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("OV_RESOURCES"), platform::resourceFolder());
    const std::unique_ptr<JsonProcess> appProcess = m_session.startSettings(env);
    QVERIFY(appProcess);
    JsonProcess &app = *appProcess;
    const int shown = app.waitFor([](const QJsonObject &l) {
        return l.value(QStringLiteral("state")).toObject().value(QStringLiteral("content")).toString()
            == QLatin1String("none");
    });
    QVERIFY2(shown >= 0, app.errors());

    const platform::StringTable strings({ QStringLiteral("en") });
    const QString button = QStringLiteral("push button");
    for (const char *key : { "OVS_MW_SG", "OVS_MW_QD", "OVS_MW_QT" }) {
        const QString name = strings.text(QLatin1String(key));
        QVERIFY(!name.isEmpty());
        const QString answer = m_session.operate(button, name, { QStringLiteral("state") });
        QVERIFY2(answer.startsWith(QLatin1String("ok")), qPrintable(name + QLatin1String(": ") + answer));
    }

    // The setup guide that no application opens: the alert says so, with the
    // guide's file, and goes with its OK.
    const QString guide = platform::resourceFolder() + QStringLiteral("/MacOS_Setup_En.pdf");
    const QString told = platform::formatText(strings.text(QStringLiteral("OVS_AT_SG")), { guide });
    QVERIFY(told.contains(guide));
    QCOMPARE(m_session.operate(button, strings.text(QStringLiteral("OVS_MW_SG")), { QStringLiteral("press") }),
        QStringLiteral("ok unchecked"));
    const QString alert = m_session.operate(QStringLiteral("label"), told, { QStringLiteral("state") });
    QVERIFY2(alert.startsWith(QLatin1String("ok")), qPrintable(alert));
    QCOMPARE(m_session.operate(button, QStringLiteral("OK"), { QStringLiteral("press") }),
        QStringLiteral("ok unchecked"));

    // The application is gone before the script can read the button back:
    // what counts is that both programs end.
    m_session.operate(button, strings.text(QStringLiteral("OVS_MW_QD")), { QStringLiteral("press") });
    int exitCode = -1;
    QVERIFY2(driver.finished(&exitCode), driver.errors());
    QVERIFY2(app.finished(&exitCode), app.errors());
    QCOMPARE(exitCode, 0);
}

QTEST_GUILESS_MAIN(TestNoDeviceEndToEnd)
#include "tst_nodeviceendtoend.moc"
