// Alerts and panels held open while the script goes on: what a device does
// meanwhile reaches the driver only once the alert has been answered.
#include <QHash>
#include <QJsonObject>
#include <QTest>

#include "platform/plist.h"
#include "simrun.h"
#include "simulator/simscript.h"
#include "store/ovmodels.h"
#include "store/ovpublicdefine.h"
#include "support_firmwarescript.h"

using store::Model;

namespace {

// A Tevra M in its boot program answering the version (0.7 s) and CPU
// (1.3 s) requests: the prompt opens on the CPU reply.
QString bootDevice()
{
    return QStringLiteral("connect boot \"Tevra M\" page=FF0C product=\"Tevra M\"\nwait 0.7\n")
        + simfw::versionReplyLine(QStringLiteral("boot"), 1, 15, 1, 2) + QStringLiteral("wait 0.6\n")
        + simfw::replyLine(QStringLiteral("boot"), 0, QByteArray::fromHex("010105"));
}

// A Tevra M in normal use with its diagnostics window's update alert open.
QString diagnosticsUpdate()
{
    return QStringLiteral(
        "connect desktop \"Tevra M\" page=1 usage=2 product=\"Tevra M\"\n"
        "connect vendor \"Tevra M\" page=FF0A pairs=FF0A:1,FF0B:1,FF0C:1 product=\"Tevra M\"\n"
        "notify OVCFGDiaSDNotification {\"14991-4356\": \"Tevra M\"}\n"
        "wait 3\n"
        "press OVDIAWinCtrl bView2\n");
}

// The same window with its update alert opened at once, while the window's
// version request is still out.
QString diagnosticsUpdateAtOnce()
{
    return QStringLiteral(
        "connect desktop \"Tevra M\" page=1 usage=2 product=\"Tevra M\"\n"
        "connect vendor \"Tevra M\" page=FF0A pairs=FF0A:1,FF0B:1,FF0C:1 product=\"Tevra M\"\n"
        "notify OVCFGDiaSDNotification {\"14991-4356\": \"Tevra M\"}\n"
        "press OVDIAWinCtrl bView2\n");
}

qsizetype indexOfLog(const Run &run, const QString &prefix)
{
    for (qsizetype i = 0; i < run.lines.size(); ++i) {
        const Line &line = run.lines[i];
        if (line.key == QLatin1String("log") && line.value.toString().startsWith(prefix))
            return i;
    }
    return -1;
}

// "KEY true" for a device the driver announces connected, "KEY false" for
// one it announces gone.
QString announcement(Model model, bool connected)
{
    return store::devKeyFor(model) + (connected ? QStringLiteral(" true") : QStringLiteral(" false"));
}

// The driver's device announcements ("OVCFGResponseDNotification") from line
// `from` on, one per key, each with its line.
QList<std::pair<qsizetype, QString>> announcementsFrom(const Run &run, qsizetype from)
{
    QList<std::pair<qsizetype, QString>> found;
    for (qsizetype i = from; i < run.lines.size(); ++i) {
        const QJsonObject notify = run.lines[i].value.toObject();
        if (run.lines[i].key != QLatin1String("notify")
            || notify.value(QLatin1String("name")).toString() != store::OVCFGResponseDNotification)
            continue;
        const QJsonObject info = notify.value(QLatin1String("userInfo")).toObject();
        for (auto it = info.begin(); it != info.end(); ++it)
            found.append(
                { i, it.key() + (it.value().toBool() ? QStringLiteral(" true") : QStringLiteral(" false")) });
    }
    return found;
}

// The settings application turns the pen's notices off on a device.
QString tipsOff(Model model)
{
    return QStringLiteral(
        "notify OVCFGDNotification {\"%1\": {\"c\": \"%2\", \"k\": \"%3\", \"v\": false}}\n")
        .arg(store::devKeyFor(model), QString(store::OVCFGPenKey), QString(store::OVCFGTips));
}

// The line of the last "write" of a device's configuration file, -1 for
// none; *saved is its content.
qsizetype lastWriteOf(const Run &run, Model model, QVariantMap *saved)
{
    const QString name = QStringLiteral(".OVCFGS_") + store::devKeyFor(model);
    for (qsizetype i = run.lines.size() - 1; i >= 0; --i) {
        const QJsonObject write = run.lines[i].value.toObject();
        if (run.lines[i].key != QLatin1String("write")
            || write.value(QLatin1String("name")).toString() != name)
            continue;
        const QByteArray content
            = QByteArray::fromBase64(write.value(QLatin1String("content")).toString().toLatin1());
        *saved = platform::plist::parse(content).value_or(QVariant()).toMap();
        return i;
    }
    return -1;
}

std::optional<driverapp::Command> commandOf(const QString &line)
{
    return driverapp::parseLine(line, 0).command;
}

// A removal that an alert holds back prints nothing when the script makes
// it. A `defaults` line right before each `remove` marks that moment in the
// output: the interface is gone from its "defaults" line on.
QString markRemovals(const QString &script)
{
    QStringList marked;
    for (const QString &line : script.split(QLatin1Char('\n'))) {
        const auto command = commandOf(line);
        if (command && command->kind == driverapp::CommandKind::Remove)
            marked << QStringLiteral("defaults");
        marked << line;
    }
    return marked.join(QLatin1Char('\n'));
}

// The first line that sends something to a device after it went, empty
// when there is none: an output report to an interface from the moment the
// script removed it, a USB request to a device from the removal of its last
// interface, and either once the driver announced the device gone. The
// script is marked by markRemovals() and connects no interface again.
QByteArray sentAfterRemoval(const Run &run, const QString &markedScript)
{
    QHash<QString, QString> deviceOf; // interface -> device key
    QHash<QString, int> connected; // device key -> its interfaces connected
    QHash<QString, qsizetype> interfaceGone; // interface -> the line it is gone from
    QHash<QString, qsizetype> deviceGone; // device key -> the line it is gone from
    const auto gone = [](QHash<QString, qsizetype> &table, const QString &name, qsizetype at) {
        table.insert(name, std::min(table.value(name, at), at));
    };
    qsizetype mark = -1;
    for (const QString &line : markedScript.split(QLatin1Char('\n'))) {
        const auto command = commandOf(line);
        if (!command)
            continue;
        if (command->kind == driverapp::CommandKind::Connect) {
            deviceOf.insert(command->iface, command->key);
            ++connected[command->key];
        } else if (command->kind == driverapp::CommandKind::Defaults) {
            mark = run.indexOf(QStringLiteral("defaults"), mark + 1);
            if (mark < 0)
                return "no \"defaults\" line marks a removal";
        } else if (command->kind == driverapp::CommandKind::Remove) {
            const QString key = deviceOf.value(command->iface);
            gone(interfaceGone, command->iface, mark);
            if (--connected[key] == 0)
                gone(deviceGone, key, mark);
        }
    }
    for (const auto &[at, text] : announcementsFrom(run, 0)) {
        const QString key = text.section(QLatin1Char(' '), 0, 0);
        if (!text.endsWith(QLatin1String(" false")))
            continue;
        gone(deviceGone, key, at);
        for (auto it = deviceOf.cbegin(); it != deviceOf.cend(); ++it) {
            if (it.value() == key)
                gone(interfaceGone, it.key(), at);
        }
    }
    for (qsizetype i = 0; i < run.lines.size(); ++i) {
        const Line &line = run.lines[i];
        const QJsonObject value = line.value.toObject();
        qsizetype from = -1;
        if (line.key == QLatin1String("setReport")) {
            from = interfaceGone.value(value.value(QLatin1String("iface")).toString(), -1);
        } else if (line.key == QLatin1String("usb")) {
            from = deviceGone.value(store::devKeyFrom(value.value(QLatin1String("vendor")).toInt(),
                                        value.value(QLatin1String("product")).toInt()),
                -1);
        }
        if (from >= 0 && i > from)
            return line.raw;
    }
    return {};
}

} // namespace

class TestModalRun : public QObject
{
    Q_OBJECT
private slots:
    void deviceEventsWaitForTheAlert_data();
    void deviceEventsWaitForTheAlert();
    void quitRequestAnswersTheAlertFirst();
    void quitEndsTheDriverWhilePensReport_data();
    void quitEndsTheDriverWhilePensReport();
    void windowClosedDuringItsAlert_data();
    void windowClosedDuringItsAlert();
    void deviceTimersWaitForTheAlert_data();
    void deviceTimersWaitForTheAlert();
    void replyHeldBackBeatsItsDeadline();
};

void TestModalRun::deviceEventsWaitForTheAlert_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("closedKey"); // alertClosed or panelClosed
    QTest::addColumn<double>("closedAt");
    QTest::addColumn<QStringList>("afterClose"); // log lines, in this order, after it closed
    QTest::addColumn<QString>("exit");
    QTest::addColumn<int>("usbRequests"); // all after it closed
    // The driver's device announcements from the alert's opening on: all
    // after it closed, in the order of the script's removals and connections.
    QTest::addColumn<QStringList>("announced");

    const QString tevraMGone = announcement(Model::TevraM, false);
    QTest::newRow("boot prompt, device removed")
        << QStringLiteral("alert 0 after 2\n") + bootDevice()
            + QStringLiteral("wait 0.5\nremove boot\nwait 3\n")
        << "alertClosed" << 3.3 << QStringList { "unplug: Tevra M" } << "firmware prompt cancelled" << 0
        << QStringList { tevraMGone };
    QTest::newRow("boot prompt's panel, device removed")
        << QStringLiteral("filepanel cancel after 2\n") + bootDevice()
            + QStringLiteral("wait 0.5\nremove boot\nwait 3\n")
        << "panelClosed" << 3.3 << QStringList { "unplug: Tevra M" } << "firmware prompt cancelled" << 0
        << QStringList { tevraMGone };
    QTest::newRow("diagnostics update alert, interfaces removed")
        << QStringLiteral("alert 0 after 2\n") + diagnosticsUpdate()
            + QStringLiteral("wait 0.5\nremove vendor\nremove desktop\nwait 3\n")
        << "alertClosed" << 5.0 << QStringList { "unplug: Tevra M" } << "end of script" << 0
        << QStringList { tevraMGone };
    QTest::newRow("remove and connect another device during the alert")
        << QStringLiteral("alert 0 after 2\n") + diagnosticsUpdate()
            + QStringLiteral(
                "wait 0.5\nremove vendor\nconnect other \"Tevra S\" page=FF0A product=\"Tevra S\"\n"
                "wait 3\n")
        << "alertClosed" << 5.0 << QStringList { "unplug: Tevra M", "plug in: Tevra S" } << "end of script"
        << 0 << QStringList { tevraMGone, announcement(Model::TevraS, true) };
    // Removed before its second start report fell due: the removal waited
    // first, so the report is never sent.
    QTest::newRow("pen display removed before its second start report")
        << QStringLiteral("alert 0 after 2\nconnect s \"Sorvi 16Pro\" page=FF0A\n")
            + diagnosticsUpdateAtOnce() + QStringLiteral("wait 0.2\nremove s\nwait 3\n")
        << "alertClosed" << 2.0 << QStringList { "unplug: Sorvi 16Pro" } << "end of script" << 0
        << QStringList { announcement(Model::Sorvi16Pro, false) };
    // Its start command is three USB requests, made while its interface is
    // bound: they go out with the held-back connection, never in the alert.
    QTest::newRow("M517 V1 connected during the alert")
        << QStringLiteral("alert 0 after 2\n") + diagnosticsUpdate()
            + QStringLiteral("wait 0.5\nconnect m517 \"M517 V1\" page=FF07 product=\"M517 V1\"\nwait 3\n")
        << "alertClosed" << 5.0 << QStringList { "plug in: M517 V1" } << "end of script" << 3
        << QStringList { announcement(Model::M517V1, true) };
}

void TestModalRun::deviceEventsWaitForTheAlert()
{
    QFETCH(QString, script);
    QFETCH(QString, closedKey);
    QFETCH(double, closedAt);
    QFETCH(QStringList, afterClose);
    QFETCH(QString, exit);
    QFETCH(int, usbRequests);
    QFETCH(QStringList, announced);
    const QString marked = markRemovals(script);
    Run run;
    runSimulatorTwice(marked, &run);
    if (QTest::currentTestFailed())
        return;

    const qsizetype closed = run.indexOf(closedKey);
    QVERIFY2(closed >= 0, run.out.constData());
    QVERIFY(qAbs(run.lines[closed].t - closedAt) < 0.001);
    qsizetype from = closed;
    for (const QString &text : afterClose) {
        const qsizetype at = indexOfLog(run, text);
        QVERIFY2(at > from, qPrintable(text));
        from = at;
    }
    // Nothing goes to an interface once the script removed it, although the
    // driver learns of it only after the alert.
    const QByteArray sent = sentAfterRemoval(run, marked);
    QVERIFY2(sent.isEmpty(), sent.constData());
    const QList<std::pair<qsizetype, QString>> announcements
        = announcementsFrom(run, run.indexOf(QStringLiteral("alert")));
    QStringList texts;
    for (const auto &[at, text] : announcements) {
        QVERIFY2(at > closed, run.lines[at].raw.constData());
        texts << text;
    }
    QCOMPARE(texts, announced);
    // The USB requests of a start command come with the connection.
    for (qsizetype i = 0; i < closed; ++i)
        QVERIFY2(run.lines[i].key != QLatin1String("usb"), run.lines[i].raw.constData());
    QCOMPARE(run.of(QStringLiteral("usb")).size(), usbRequests);
    QCOMPARE(run.lines.last().key, QStringLiteral("exit"));
    QCOMPARE(run.lines.last().value.toString(), exit);
}

void TestModalRun::quitRequestAnswersTheAlertFirst()
{
    // A Tevra N4 stays connected; both devices' settings change while the
    // prompt is open, as the settings application may change them.
    Run run;
    runSimulatorTwice(QStringLiteral("alert 1 after 5\nconnect n \"Tevra N4\" page=FF0A\n") + bootDevice()
            + QStringLiteral("wait 0.2\n") + tipsOff(Model::TevraM) + tipsOff(Model::TevraN4)
            + QStringLiteral("wait 0.3\nremove boot\nquit\nwait 1\n"),
        &run);
    if (QTest::currentTestFailed())
        return;
    const qsizetype closed = run.indexOf(QStringLiteral("alertClosed"));
    QVERIFY2(closed >= 0, run.out.constData());
    // Ended from outside: the default answer, at the request's time.
    QCOMPARE(run.lines[closed].value.toObject().value(QLatin1String("button")).toInt(), 0);
    QVERIFY(qAbs(run.lines[closed].t - 1.8) < 0.001);
    // The removal held back, then the termination; the panel the default
    // answer leads to is not shown at all.
    const qsizetype unplug = indexOfLog(run, QStringLiteral("unplug: Tevra M"));
    QVERIFY(unplug > closed);
    QCOMPARE(run.indexOf(QStringLiteral("panelClosed")), -1);
    QCOMPARE(run.lines.last().key, QStringLiteral("exit"));
    QCOMPARE(run.lines.last().value.toString(), QStringLiteral("quit request"));
    QVERIFY(run.lines.last().t < 1.801);
    // The changes are saved on the way out, before their 3-second save
    // was due: the removed device's with its removal, the other's with the
    // termination, each before the "exit" line.
    for (const Model model : { Model::TevraM, Model::TevraN4 }) {
        QVariantMap saved;
        const qsizetype written = lastWriteOf(run, model, &saved);
        QVERIFY2(written > closed && written < run.lines.size() - 1, qPrintable(store::devKeyFor(model)));
        const QVariant tips = saved.value(store::OVCFGPenKey).toMap().value(store::OVCFGTips);
        QVERIFY2(tips.typeId() == QMetaType::Bool && !tips.toBool(), qPrintable(store::devKeyFor(model)));
    }
}

namespace {

// Both pens in range, moving: one report of each interface, then 5 ms.
QString pensReporting(int count, bool waits)
{
    QString script;
    for (int i = 0; i < count; ++i) {
        const QString x = QStringLiteral("%1").arg(0x10 + i % 0xE0, 2, 16, QLatin1Char('0'));
        script += QStringLiteral("report vendor 02 A0 %1 2A 00 10 00 00 00 00\n"
                                 "report other 02 A0 %1 2B 00 11 00 00 00 00\n")
                      .arg(x);
        if (waits)
            script += QStringLiteral("wait 0.005\n");
    }
    return script;
}

} // namespace

void TestModalRun::quitEndsTheDriverWhilePensReport_data()
{
    QTest::addColumn<bool>("waits"); // the reports after the quit come every 5 ms, or in one burst

    QTest::newRow("reports every 5 ms after the quit") << true;
    QTest::newRow("a burst of reports after the quit") << false;
}

// A Tevra M and a Tevra S report every 5 ms while the Tevra M's diagnostics
// update alert is held open; the settings application changes both
// devices' settings, then asks the driver to quit. The alert closes at the
// request, the reports it held reach the driver, the changes are written,
// and the driver ends then, whatever the pens send after the request.
void TestModalRun::quitEndsTheDriverWhilePensReport()
{
    QFETCH(bool, waits);
    Run run;
    runSimulatorTwice(QStringLiteral("display 1 0 0 1920 1080 main\nalert 0 after 30\n"
                                     "connect other \"Tevra S\" page=FF0A product=\"Tevra S\"\n")
            + diagnosticsUpdate() + pensReporting(200, true) + tipsOff(Model::TevraM) + tipsOff(Model::TevraS)
            + pensReporting(200, true) + QStringLiteral("quit\n") + pensReporting(400, waits)
            + QStringLiteral("wait 1\n"),
        &run);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!run.err.contains("Sanitizer"), run.err.constData());
    const qsizetype opened = run.indexOf(QStringLiteral("alert"));
    const qsizetype closed = run.indexOf(QStringLiteral("alertClosed"));
    QVERIFY2(opened >= 0 && closed > opened, run.out.constData());
    QCOMPARE(run.lines[closed].value.toObject().value(QLatin1String("button")).toInt(-1), 0);
    // Nothing the pens sent reached the driver while the alert was open;
    // what it held moves the pointer after it.
    for (qsizetype i = opened; i < closed; ++i)
        QVERIFY2(run.lines[i].key != QLatin1String("post"), run.lines[i].raw.constData());
    const qsizetype moved = run.indexOf(QStringLiteral("post"), closed);
    QVERIFY2(moved > closed, run.out.constData());
    const Line &exit = run.lines.last();
    QCOMPARE(exit.key, QStringLiteral("exit"));
    QCOMPARE(exit.value.toString(), QStringLiteral("quit request"));
    QCOMPARE(exit.t, run.lines[closed].t);
    // Both changes are written before the "exit" line.
    for (const Model model : { Model::TevraM, Model::TevraS }) {
        QVariantMap saved;
        const qsizetype written = lastWriteOf(run, model, &saved);
        QVERIFY2(written > closed && written < run.lines.size() - 1, qPrintable(store::devKeyFor(model)));
        const QVariant tips = saved.value(store::OVCFGPenKey).toMap().value(store::OVCFGTips);
        QVERIFY2(tips.typeId() == QMetaType::Bool && !tips.toBool(), qPrintable(store::devKeyFor(model)));
    }
}

void TestModalRun::windowClosedDuringItsAlert_data()
{
    QTest::addColumn<QString>("answers"); // for the update alert and its panel
    QTest::addColumn<QString>("close"); // at 4 s, with the alert or panel open since 3 s
    QTest::addColumn<QString>("closedKey"); // alertClosed or panelClosed

    const QString hide = QStringLiteral("notify OVUI_DeviceDisconnect_Hide_Noti\n");
    QTest::newRow("update alert, the settings application hides the window") << "alert 0 after 5\n"
                                                                             << hide << "alertClosed";
    QTest::newRow("update panel, the settings application hides the window")
        << "alert 0\nfilepanel cancel after 5\n"
        << hide << "panelClosed";
    QTest::newRow("update alert, the window's close button") << "alert 0 after 5\n"
                                                             << "press OVDIAWinCtrl bView5\n"
                                                             << "alertClosed";
}

// Closing the diagnostics window ends its open alert or panel at once with
// the default answer; the window and its controller are gone after it.
void TestModalRun::windowClosedDuringItsAlert()
{
    QFETCH(QString, answers);
    QFETCH(QString, close);
    QFETCH(QString, closedKey);
    Run run;
    runSimulatorTwice(answers + diagnosticsUpdate() + QStringLiteral("wait 1\n") + close
            + QStringLiteral("wait 1\npress OVDIAWinCtrl bView2\nwait 6\n"),
        &run);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!run.err.contains("Sanitizer"), run.err.constData());
    const qsizetype closed = run.indexOf(closedKey);
    QVERIFY2(closed >= 0, run.out.constData());
    QCOMPARE(run.lines[closed].t, 4.0);
    const QJsonObject answer = run.lines[closed].value.toObject();
    if (closedKey == QLatin1String("alertClosed"))
        QCOMPARE(answer.value(QLatin1String("button")).toInt(-1), 0);
    else
        QVERIFY2(answer.value(QLatin1String("path")).isNull(), run.lines[closed].raw.constData());
    QCOMPARE(run.of(QStringLiteral("alertClosed")).size() + run.of(QStringLiteral("panelClosed")).size(), 1);
    // Hidden as it closed, and never shown again.
    QStringList window;
    for (const Line &line : run.of(QStringLiteral("window"))) {
        const QJsonObject value = line.value.toObject();
        if (value.value(QLatin1String("name")).toString() == QLatin1String("OVDIAWinCtrl"))
            window << QString::number(line.t)
                    + (value.value(QLatin1String("shown")).toBool() ? " shown" : " hidden");
    }
    QCOMPARE(window, (QStringList { "0 shown", "4 hidden" }));
    // Its update button, pressed later, finds no window: the one alert
    // stays the only one.
    QCOMPARE(run.of(QStringLiteral("alert")).size(), 1);
    bool refused = false;
    for (const Line &line : run.of(QStringLiteral("log")))
        refused = refused
            || line.value.toString().endsWith(
                QLatin1String("cannot press bView2 of OVDIAWinCtrl: no such open window or control"));
    QVERIFY2(refused, run.out.constData());
    QCOMPARE(run.lines.last().value.toString(), QStringLiteral("end of script"));
    QCOMPARE(run.lines.last().t, 11.0);
}

void TestModalRun::deviceTimersWaitForTheAlert_data()
{
    QTest::addColumn<QString>("setup"); // before the alert opens at 0 s
    QTest::addColumn<QString>("key"); // the timer's first effect: a line of this key
    QTest::addColumn<QString>("match"); // whose raw text holds this

    // Pressed at 0 s, the wheel's centre opens the panel after 3 s.
    QTest::newRow("wheel long press")
        << QStringLiteral("connect k \"Kalverin S\" page=FF0A\nreport k 02F0080300000000\n") << "window"
        << "\"OVWheelFunInfo\"";
    QTest::newRow("a pen display's second start report 0.5 s later")
        << QStringLiteral("connect s \"Sorvi 16Pro\" page=FF0A\n") << "setReport"
        << "\"0902020000000000\"";
    QTest::newRow("the Kalverin S's version read 1 s after binding") << QStringLiteral(
        "connect r \"Kalverin S\" page=FF0A\nconnect c \"Kalverin S\" page=FF0B pairs=FF0B:1,FF0C:1\n")
                                                                     << "setReport"
                                                                     << "\"iface\":\"c\"";
}

// A device service's timer that comes due while an alert is open runs once
// it has closed, as the device's own reports do.
void TestModalRun::deviceTimersWaitForTheAlert()
{
    QFETCH(QString, setup);
    QFETCH(QString, key);
    QFETCH(QString, match);
    Run run;
    runSimulatorTwice(
        QStringLiteral("alert 0 after 4\n") + setup + diagnosticsUpdateAtOnce() + QStringLiteral("wait 6\n"),
        &run);
    if (QTest::currentTestFailed())
        return;
    const qsizetype closed = run.indexOf(QStringLiteral("alertClosed"));
    QVERIFY2(closed >= 0, run.out.constData());
    QCOMPARE(run.lines[closed].t, 4.0);
    qsizetype first = -1;
    for (qsizetype i = 0; i < run.lines.size() && first < 0; ++i) {
        if (run.lines[i].key == key && run.lines[i].raw.contains(match.toUtf8()))
            first = i;
    }
    QVERIFY2(first > closed, run.out.constData());
    QCOMPARE(run.lines[first].t, 4.0);
}

// The diagnostics window's version request is out when its update alert
// opens; the device answers within the deadline, while the alert is open.
// The reply waits for the alert and the deadline with it: the exchange ends
// with the reply, whose hardware version the next update alert shows.
void TestModalRun::replyHeldBackBeatsItsDeadline()
{
    Run run;
    runSimulatorTwice(QStringLiteral("alert 0 after 2\n") + diagnosticsUpdateAtOnce()
            + QStringLiteral("wait 0.3\n") + simfw::versionReplyLine(QStringLiteral("vendor"), 1, 15, 3, 7)
            + QStringLiteral("wait 3\npress OVDIAWinCtrl bView2\nwait 1\n"),
        &run);
    if (QTest::currentTestFailed())
        return;
    const qsizetype closed = run.indexOf(QStringLiteral("alertClosed"));
    QVERIFY2(closed >= 0, run.out.constData());
    const auto requests = simfw::requestsOf(run);
    QVERIFY2(requests.size() == 1, run.out.constData());
    QCOMPARE(requests[0].word2, quint16(0x0202)); // the version record, at 0 s
    QCOMPARE(requests[0].t, 0.0);
    for (const Line &line : run.of(QStringLiteral("log")))
        QVERIFY2(!line.value.toString().contains(QLatin1String("cannot read reply")), line.raw.constData());
    const QList<Line> alerts = run.of(QStringLiteral("alert"));
    QCOMPARE(alerts.size(), 2);
    const QString message = alerts[1].value.toObject().value(QLatin1String("message")).toString();
    QVERIFY2(message.contains(QLatin1String("3.07")), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestModalRun)
#include "tst_modalrun.moc"
