// The firmware update as the simulator shows it: from the boot program's
// prompt and from the diagnostics window, every request and reply at its
// virtual time, the progress window's lines in order, every record checked
// against the file, and the failures.

#include <algorithm>
#include <cstdio>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "firmware/support_firmwarefiles.h"
#include "simrun.h"
#include "platform/sim/simhid.h"
#include "simulator/simoutput.h"
#include "simulator/simulator.h"
#include "store/ovmodels.h"
#include "support_firmwarescript.h"

namespace {

constexpr quint16 kCheckRunSpace = 0x0101;
constexpr quint16 kModifyRunSpace = 0x0102;
constexpr quint16 kFlashSpace = 0x0103;
constexpr quint16 kRecord = 0x0104;
constexpr quint16 kParameters = 0x0105;
const QString kQuit = QStringLiteral("OVCFGQuitDNotification");
const QString kSettingApp = QStringLiteral("/Applications/OrvaneTablet/OrvaneTabletSetting.app");
const QString kTevraKey = QStringLiteral("14991-4356");
constexpr int kRecords = 3;

bool near(double a, double b)
{
    return std::abs(a - b) < 0.0005;
}

// A valid file for the Tevra M (product model HV118, no capability code, so
// the CPU must be CP1): three records, the last one short.
QByteArray tevraFile()
{
    return fwtest::makeFirmware(fwtest::patternBody(1025 * 2 + 300), 1024 * 2 + 200);
}

QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes,
    const QString &name = QStringLiteral("HV118-CP1-Q52-HV[1.00]-SV[1.15].bin"))
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

QString ok(const QString &iface)
{
    return simfw::replyLine(iface);
}

// The script's answers to the transfer in the boot program, 0.1 s apart:
// run space (boot), flash space, parameters, then every record; `records`
// of them answered.
QString transferReplies(const QString &iface, int records)
{
    QString s = QStringLiteral("wait 0.1\n") + simfw::replyLine(iface, 0, QByteArray(1, '\0'))
                + QStringLiteral("wait 0.1\n") + simfw::replyLine(iface, 0, QByteArray::fromHex("00000100"))
                + QStringLiteral("wait 0.1\n") + ok(iface);
    for (int i = 0; i < records; ++i)
        s += QStringLiteral("wait 0.1\n") + ok(iface);
    return s;
}

// The boot program's queries answered: versions at 0.7 s, CPU (CP1) at 1.3 s.
QString bootQueries(const QString &iface)
{
    return QStringLiteral("wait 0.7\n") + simfw::versionReplyLine(iface, 1, 15, 1, 2) + QStringLiteral("wait 0.6\n")
           + simfw::replyLine(iface, 0, QByteArray::fromHex("010105"));
}

QString promptScript(const QString &file)
{
    return QStringLiteral("alert 0\nfilepanel \"%1\"\n").arg(file)
           + QStringLiteral("connect boot \"Tevra M\" page=FF0C product=\"Tevra M\"\n") + bootQueries(QStringLiteral("boot"))
           // The file step at 1.8 s, the transfer 3 s later.
           + QStringLiteral("wait 3.5\n") + transferReplies(QStringLiteral("boot"), kRecords)
           // The path is gone: the next boot-program enumeration asks again.
           + QStringLiteral("wait 4\nremove boot\nconnect boot \"Tevra M\" page=FF0C product=\"Tevra M\"\nwait 0.6\n");
}

// In its application program (report and command interfaces) the settings
// application asks for the diagnostics window; its update button takes the
// file, phase 1 switches the device at 1.2 s, the device restarts into its
// boot program (bound at 2.4 s) and phase 2 transfers the file.
QString diagnosticsUpdateScript(const QString &file)
{
    return QStringLiteral("connect r \"Tevra M\" page=FF0A product=\"Tevra M\"\n"
                          "connect c \"Tevra M\" page=FF0B pairs=FF0B:1,FF0C:1 product=\"Tevra M\"\n"
                          "notify OVCFGDiaSDNotification {\"%1\": \"Tevra M\"}\n"
                          "wait 0.2\n")
               .arg(kTevraKey)
           + simfw::versionReplyLine(QStringLiteral("c"), 1, 15, 1, 2)
           + QStringLiteral("alert 0\nfilepanel \"%1\"\npress OVDIAWinCtrl bView2\n").arg(file)
           + QStringLiteral("wait 1.1\n") + simfw::replyLine(QStringLiteral("c"), 0, QByteArray(1, '\1'))
           + QStringLiteral("wait 0.1\n") + ok(QStringLiteral("c"))
           + QStringLiteral("wait 0.5\nremove r\nremove c\nwait 0.5\n"
                            "connect boot \"Tevra M\" page=FF0C product=\"Tevra M\"\n")
           + QStringLiteral("wait 2.9\n") + transferReplies(QStringLiteral("boot"), kRecords) + QStringLiteral("wait 4\n");
}

// The records sent, as the device received them.
QList<QByteArray> recordsOf(const Run &run)
{
    QList<QByteArray> records;
    for (const simfw::SentRequest &request : simfw::requestsOf(run)) {
        if (request.word2 == kRecord)
            records << request.payload;
    }
    return records;
}

// The requests sent to one interface.
QList<simfw::SentRequest> requestsOn(const Run &run, const QString &iface)
{
    QList<simfw::SentRequest> requests;
    for (const auto &request : simfw::requestsOf(run)) {
        if (request.iface == iface)
            requests << request;
    }
    return requests;
}

QList<int> stagesOf(const Run &run)
{
    QList<int> stages;
    for (const Line &line : run.of(QStringLiteral("progress")))
        stages << line.value.toObject().value(QLatin1String("stage")).toInt();
    return stages;
}

// The progress window's "window" lines: +/- with their times.
QList<std::pair<double, bool>> progressWindowOf(const Run &run)
{
    QList<std::pair<double, bool>> shown;
    for (const Line &line : run.of(QStringLiteral("window"))) {
        const QJsonObject w = line.value.toObject();
        if (w.value(QLatin1String("name")).toString() == QLatin1String("OVIAPWinCtrl"))
            shown << std::make_pair(line.t, w.value(QLatin1String("shown")).toBool());
    }
    return shown;
}

// The first progress line of a stage, or nullptr.
const Line *firstStage(const QList<Line> &progress, int stage)
{
    for (const Line &line : progress) {
        if (line.value.toObject().value(QLatin1String("stage")).toInt() == stage)
            return &line;
    }
    return nullptr;
}

QString connectBoot()
{
    return QStringLiteral("connect boot \"Tevra M\" page=FF0C product=\"Tevra M\"\n");
}

// The properties of a Tevra M's interface in its boot program, as the
// script's `connect ... page=FF0C product="Tevra M"` gives them.
QVariantMap bootProgramProperties()
{
    QVariantMap pair;
    pair.insert(QLatin1String(platform::kHidDeviceUsagePage), qint64(0xFF0C));
    pair.insert(QLatin1String(platform::kHidDeviceUsage), qint64(1));
    QVariantMap properties;
    properties.insert(QLatin1String(platform::kHidVendorID), qint64(14991));
    properties.insert(QLatin1String(platform::kHidProductID), qint64(4356));
    properties.insert(QLatin1String(platform::kHidPrimaryUsagePage), qint64(0xFF0C));
    properties.insert(QLatin1String(platform::kHidPrimaryUsage), qint64(1));
    properties.insert(QLatin1String(platform::kHidDeviceUsagePairs), QVariantList{pair});
    properties.insert(QLatin1String(platform::kHidProduct), QStringLiteral("Tevra M"));
    return properties;
}

QList<double> timesOf(const Run &run, const QString &key, const QString &value = QString())
{
    QList<double> times;
    for (const Line &line : run.of(key)) {
        const QJsonValue v = line.value.isObject() ? line.value.toObject().value(QLatin1String("name")) : line.value;
        if (value.isNull() || v.toString() == value)
            times << line.t;
    }
    return times;
}

// Runs the simulator in this process, so that `during` can act at a virtual
// time of the run (the file changing under the driver, device events within
// one turn); `running` is set to the simulator while it runs.
Run runInProcess(const QString &script, double at, const std::function<void()> &during,
    driverapp::Simulator **running = nullptr)
{
    Run run;
    FILE *stream = std::tmpfile();
    if (!stream)
        return run;
    {
        driverapp::SimOutput out(stream);
        out.captureMessages();
        driverapp::Simulator simulator(out, QString());
        simulator.setScript(script.split(QLatin1Char('\n')));
        if (running)
            *running = &simulator;
        int context = 0;
        simulator.platform().runLoop.after(at, &context, during);
        simulator.run();
    }
    std::fflush(stream);
    std::rewind(stream);
    QByteArray bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
        bytes.append(buffer, qsizetype(n));
    std::fclose(stream);
    QString why;
    if (!parseOutput(bytes, &run, &why))
        qWarning("%s", qPrintable(why));
    return run;
}

} // namespace

class TestFirmwareUpdate : public QObject
{
    Q_OBJECT
private slots:
    void fromPrompt();
    void fromDiagnosticsWindow();
    void promptAnswers_data();
    void promptAnswers();
    void failures_data();
    void failures();
    void otherModelPickedAcrossRemoval();
    void deviceLeavesRightAfterLastRecord_data();
    void deviceLeavesRightAfterLastRecord();
    void lateVersionReply();
    void factsReadAgainForTheFile();
    void resumeChecksDeviceAsItCameBack_data();
    void resumeChecksDeviceAsItCameBack();
    void fileChangedBeforeResume_data();
    void fileChangedBeforeResume();
    void bootProgramBeforeSwitchReply();
    void secondDeviceDuringTransfer_data();
    void secondDeviceDuringTransfer();
    void closedWindowForgetsPath();
    void diagnosticsWindowClosesWithDevice();
    void diagnosticsDuringPrompt_data();
    void diagnosticsDuringPrompt();
    void secondTabletDuringPrompt();
    void backRightAfterLastRecord_data();
    void backRightAfterLastRecord();
    void resumedWindowStays();
    void peerRepeatsDuringAlert();
};

void TestFirmwareUpdate::fromPrompt()
{
    QTemporaryDir dir;
    const QByteArray bytes = tevraFile();
    const QString script = promptScript(writeFile(dir, bytes));
    Run first;
    runSimulatorTwice(script, &first);
    if (QTest::currentTestFailed())
        return;

    // One quit notice at the boot program's entry, one for phase 2.
    QCOMPARE(timesOf(first, QStringLiteral("notify"), kQuit), (QList<double>{0.5, 1.8, 9.9}));
    QCOMPARE(first.of(QStringLiteral("alert")).size(), 1);
    const QString message = first.of(QStringLiteral("alert")).first().value.toObject().value(QLatin1String("message")).toString();
    QVERIFY2(message.contains(QStringLiteral("CP1")) && message.contains(QStringLiteral("1.02")), qPrintable(message));
    QVERIFY(first.logged(QStringLiteral("restoreFirmwareUpdate after 3 second")));

    const auto requests = simfw::requestsOf(first);
    QList<quint16> words;
    for (const auto &request : requests)
        words << request.word2;
    QCOMPARE(words, (QList<quint16>{0x0202, 0x0204, kCheckRunSpace, kFlashSpace, kParameters, kRecord, kRecord, kRecord,
                                    0x0202}));
    QVERIFY(near(requests[2].t, 4.8)); // 3 s after the file step
    for (const auto &request : requests)
        QVERIFY(request.crcValid);

    // Every record is the file's bytes, the short last one padded.
    const QList<QByteArray> records = recordsOf(first);
    QCOMPARE(records.size(), kRecords);
    for (int i = 0; i < kRecords; ++i) {
        const QByteArray &record = records[i];
        QCOMPARE(record.size(), 1032);
        QCOMPARE(quint8(record[0]), quint8(i == kRecords - 1 ? 1 : 0));
        QCOMPARE(quint8(record[4]), quint8(i));
        QByteArray expected = bytes.mid(26 + i * 1025, 1025);
        expected.append(QByteArray(1025 - expected.size(), char(0xFF)));
        QCOMPARE(record.mid(7), expected);
    }

    QCOMPARE(stagesOf(first), (QList<int>{1, 2, 3, 3, 3, 3, 9}));
    const auto progress = first.of(QStringLiteral("progress"));
    QList<double> values;
    for (const Line &line : progress)
        values << line.value.toObject().value(QLatin1String("value")).toDouble();
    QCOMPARE(values, (QList<double>{0, 0, 0, 0, 50, 100, 100}));
    QCOMPARE(progress.last().value.toObject().value(QLatin1String("text")).toString(),
             QStringLiteral("Update completed!\n更新成功!"));
    QVERIFY(progress.last().value.toObject().value(QLatin1String("determinate")).toBool());
    QVERIFY(!progress.first().value.toObject().value(QLatin1String("determinate")).toBool());

    // The window closes 3 s after the result and the settings application starts.
    const double completed = progress.last().t;
    QCOMPARE(timesOf(first, QStringLiteral("launch")).size(), 1);
    QVERIFY(near(timesOf(first, QStringLiteral("launch")).first(), completed + 3));
    QCOMPARE(first.of(QStringLiteral("launch")).first().value.toString(), kSettingApp);
    const auto windows = first.of(QStringLiteral("window"));
    QCOMPARE(windows.size(), 2);
    QVERIFY(near(windows[1].t, completed + 3));
    QCOMPARE(windows[1].value.toObject().value(QLatin1String("shown")).toBool(), false);
    QCOMPARE(first.lines.last().value.toString(), QStringLiteral("end of script"));
}

void TestFirmwareUpdate::fromDiagnosticsWindow()
{
    QTemporaryDir dir;
    const QByteArray bytes = tevraFile();
    const QString file = writeFile(dir, bytes);
    const QString script = diagnosticsUpdateScript(file);
    Run run;
    runSimulator(script, &run);
    Run again;
    runSimulator(script, &again);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(run.out, again.out);

    const auto requests = simfw::requestsOf(run);
    QList<quint16> words;
    for (const auto &request : requests)
        words << request.word2;
    QCOMPARE(words, (QList<quint16>{0x0202, kCheckRunSpace, kModifyRunSpace, kCheckRunSpace, kFlashSpace, kParameters,
                                    kRecord, kRecord, kRecord}));
    QVERIFY(near(requests[0].t, 0.0));
    QVERIFY(near(requests[1].t, 1.2));
    QCOMPARE(requests[2].payload, QByteArray(1, '\0')); // to the boot program
    QCOMPARE(requests[3].iface, QStringLiteral("boot"));
    QVERIFY(near(requests[3].t, 5.4)); // 3 s after the boot program's binding

    // One quit notice per phase, one launch.
    QCOMPARE(timesOf(run, QStringLiteral("notify"), kQuit), (QList<double>{1.2, 2.4}));
    QCOMPARE(stagesOf(run), (QList<int>{1, 1, 2, 3, 3, 3, 3, 9}));
    QCOMPARE(run.of(QStringLiteral("launch")).size(), 1);
    QCOMPARE(recordsOf(run).size(), kRecords);
    QCOMPARE(recordsOf(run).last().mid(7, 300), bytes.mid(26 + 2 * 1025, 300));
    // The diagnostics window opened and closed with its device; the old
    // service's progress window too; the new one's after the result.
    QStringList windows;
    for (const Line &line : run.of(QStringLiteral("window"))) {
        const QJsonObject w = line.value.toObject();
        windows << w.value(QLatin1String("name")).toString()
                       + (w.value(QLatin1String("shown")).toBool() ? QStringLiteral("+") : QStringLiteral("-"));
    }
    QCOMPARE(windows, (QStringList{QStringLiteral("OVDIAWinCtrl+"), QStringLiteral("OVIAPWinCtrl+"),
                                   QStringLiteral("OVDIAWinCtrl-"), QStringLiteral("OVIAPWinCtrl-"),
                                   QStringLiteral("OVIAPWinCtrl+"), QStringLiteral("OVIAPWinCtrl-")}));
}

void TestFirmwareUpdate::promptAnswers_data()
{
    QTest::addColumn<QString>("answers");
    QTest::addColumn<int>("alerts");
    QTest::addColumn<double>("exitAt"); // the driver's end; -1: it runs on
    QTest::addColumn<QString>("exitReason");
    const QString cancelled = QStringLiteral("firmware prompt cancelled");
    QTest::newRow("alert cancelled") << QStringLiteral("alert 1\n") << 1 << 1.8 << cancelled;
    QTest::newRow("panel cancelled") << QStringLiteral("alert 0\nfilepanel cancel\n") << 1 << 1.8 << cancelled;
    // One refusal and one new prompt, which is then cancelled.
    QTest::newRow("name unparsable")
        << QStringLiteral("alert 0\nfilepanel /tmp/firmware.txt\nalert 0\nalert 0\nfilepanel cancel\n") << 3 << 2.3
        << cancelled;
    QTest::newRow("file of another model")
        << QStringLiteral("alert 0\nfilepanel /tmp/HV243-CP1-Q52-HV[1.00]-SV[1.15].bin\nalert 0\nalert 1\n") << 3
        << 2.3 << cancelled;
}

void TestFirmwareUpdate::promptAnswers()
{
    QFETCH(QString, answers);
    QFETCH(int, alerts);
    QFETCH(double, exitAt);
    QFETCH(QString, exitReason);
    Run run;
    runSimulator(answers + QStringLiteral("connect boot \"Tevra M\" page=FF0C product=\"Tevra M\"\n")
                     + bootQueries(QStringLiteral("boot")) + QStringLiteral("wait 5\n"),
                 &run);
    if (QTest::currentTestFailed())
        return;
    const auto shown = run.of(QStringLiteral("alert"));
    QCOMPARE(shown.size(), alerts);
    if (alerts == 3) {
        QCOMPARE(shown[1].value.toObject().value(QLatin1String("message")).toString(),
                 QStringLiteral("This firmware file does not fit the device, or it is damaged. Nothing was sent to the device."));
        QCOMPARE(shown[2].value.toObject().value(QLatin1String("message")), shown[0].value.toObject().value(QLatin1String("message")));
    }
    QVERIFY(near(run.lines.last().t, exitAt));
    QCOMPARE(run.lines.last().value.toString(), exitReason);
    QVERIFY(run.of(QStringLiteral("progress")).isEmpty());
}

void TestFirmwareUpdate::failures_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("failedAt"); // the failure stage's time
    QTest::addColumn<int>("sent"); // records sent before the failure
    // The transfer's replies stop after the first record: the second one's
    // wait ends at its 5-second deadline. The device is then unplugged.
    QTest::newRow("device silent mid-transfer")
        << (transferReplies(QStringLiteral("boot"), 1) + QStringLiteral("wait 6\nremove boot\n"))
        << QStringLiteral("传输本文件错误: 2/3") << 10.2 << 2;
    QTest::newRow("device unplugged mid-transfer")
        << (transferReplies(QStringLiteral("boot"), 1) + QStringLiteral("wait 0.05\nremove boot\n"))
        << QString() << 5.25 << 2;
}

void TestFirmwareUpdate::failures()
{
    // The failure stage stays 3 s in the progress window, also when the
    // device has gone; the checked file stays kept, so the device plugged in
    // again in its boot program gets the same file without a prompt.
    QFETCH(QString, ending);
    QFETCH(QString, line);
    QFETCH(double, failedAt);
    QFETCH(int, sent);
    QTemporaryDir dir;
    const QByteArray bytes = tevraFile();
    const QString script = QStringLiteral("alert 0\nfilepanel \"%1\"\n").arg(writeFile(dir, bytes))
        + connectBoot() + bootQueries(QStringLiteral("boot")) + QStringLiteral("wait 3.5\n") + ending
        + QStringLiteral("wait 4\n") + connectBoot() + QStringLiteral("wait 2.9\n")
        + transferReplies(QStringLiteral("boot"), kRecords) + QStringLiteral("wait 4\n");
    Run run;
    runSimulator(script, &run);
    if (QTest::currentTestFailed())
        return;
    if (!line.isNull()) {
        QVERIFY(run.logged(line));
        QVERIFY(run.logged(store::devKeyFor(store::Model::TevraM)
            + QStringLiteral(": cannot read reply: none within 5000 ms")));
    }
    // Not a silent close: the failure's stage and text, then the window
    // closes 3 s later.
    const QList<Line> progress = run.of(QStringLiteral("progress"));
    const Line *failed = firstStage(progress, 10);
    QVERIFY(failed);
    QVERIFY2(near(failed->t, failedAt), qPrintable(QString::number(failed->t)));
    QCOMPARE(failed->value.toObject().value(QLatin1String("text")).toString(),
        QStringLiteral("Error(219)\n错误(219)"));
    const auto windows = progressWindowOf(run);
    QVERIFY(windows.size() >= 2);
    QCOMPARE(windows[0].second, true);
    QCOMPARE(windows[1].second, false);
    QVERIFY(near(windows[1].first, failed->t + 3));
    // Kept: resumed without a prompt, with the same file.
    QCOMPARE(run.of(QStringLiteral("alert")).size(), 1);
    const QList<QByteArray> records = recordsOf(run);
    QCOMPARE(records.size(), sent + kRecords);
    for (int i = 0; i < kRecords; ++i) {
        QByteArray expected = bytes.mid(26 + i * 1025, 1025);
        expected.append(QByteArray(1025 - expected.size(), char(0xFF)));
        QCOMPARE(records[sent + i].mid(7), expected);
    }
    QCOMPARE(stagesOf(run).last(), 9);
    QCOMPARE(run.of(QStringLiteral("launch")).size(), 1);
}

void TestFirmwareUpdate::otherModelPickedAcrossRemoval()
{
    // A file for another model (HV999, for a Tevra M whose code is HV118) is
    // picked while the device goes; it comes back in its boot program. The
    // file never passed the checks: nothing but the queries goes to the
    // device, and the prompt asks for a file again.
    QTemporaryDir dir;
    const QString file = writeFile(dir, tevraFile(), QStringLiteral("HV999-CP1-Q52-HV[1.00]-SV[1.15].bin"));
    const QString script = QStringLiteral("alert 0\nfilepanel \"%1\" after 1\n").arg(file) + connectBoot()
        + bootQueries(QStringLiteral("boot"))
        // The panel is open from 1.3 s to 2.3 s.
        + QStringLiteral("wait 0.5\nremove boot\nwait 1\n") + connectBoot()
        + bootQueries(QStringLiteral("boot")) + QStringLiteral("wait 4\n");
    Run run;
    runSimulator(script, &run);
    if (QTest::currentTestFailed())
        return;
    QList<quint16> words;
    for (const auto &request : simfw::requestsOf(run))
        words << request.word2;
    QCOMPARE(words, (QList<quint16> { 0x0202, 0x0204, 0x0202, 0x0204 }));
    QVERIFY(!run.logged(QStringLiteral("restoreFirmwareUpdate after 3 second")));
    QVERIFY(run.of(QStringLiteral("progress")).isEmpty());
    const auto alerts = run.of(QStringLiteral("alert"));
    QCOMPARE(alerts.size(), 2);
    QCOMPARE(alerts[1].value.toObject().value(QLatin1String("message")),
        alerts[0].value.toObject().value(QLatin1String("message")));
    QVERIFY(near(alerts[1].t, 4.1));
}

void TestFirmwareUpdate::deviceLeavesRightAfterLastRecord_data()
{
    QTest::addColumn<bool>("sameTurn");
    QTest::newRow("0.2 s after the acknowledgement") << false;
    // The removal is handled before the transfer has read the
    // acknowledgement's outcome, which comes on the next turn.
    QTest::newRow("in the acknowledgement's turn") << true;
}

void TestFirmwareUpdate::deviceLeavesRightAfterLastRecord()
{
    // The device leaves its boot program right after acknowledging the last
    // record, as hardware restarts at once.
    QFETCH(bool, sameTurn);
    QTemporaryDir dir;
    const QString head = QStringLiteral("alert 0\nfilepanel \"%1\"\n").arg(writeFile(dir, tevraFile()))
        + connectBoot() + bootQueries(QStringLiteral("boot")) + QStringLiteral("wait 3.5\n");
    Run run;
    if (sameTurn) {
        // The last record goes out at 5.3 s; at 5.4 s its acknowledgement
        // and the removal reach the driver one after the other. The device
        // comes back under another interface name, the script's own having
        // gone behind its back.
        const QString script = head + transferReplies(QStringLiteral("boot"), kRecords - 1)
            + QStringLiteral("wait 4.1\nconnect boot2 \"Tevra M\" page=FF0C product=\"Tevra M\"\n")
            + bootQueries(QStringLiteral("boot2")) + QStringLiteral("wait 1\n");
        driverapp::Simulator *simulator = nullptr;
        run = runInProcess(script, 5.4, [&] {
            const QByteArray ack = simfw::replyReport(0, QByteArray());
            platform::sim::SimHidSystem &hid = simulator->simulated().hid;
            hid.report(QStringLiteral("boot"),
                std::span(reinterpret_cast<const std::uint8_t *>(ack.constData()), size_t(ack.size())));
            hid.remove(QStringLiteral("boot"));
        }, &simulator);
    } else {
        runSimulator(head + transferReplies(QStringLiteral("boot"), kRecords)
                + QStringLiteral("wait 0.2\nremove boot\nwait 4\n") + connectBoot()
                + bootQueries(QStringLiteral("boot")) + QStringLiteral("wait 1\n"),
            &run);
    }
    if (QTest::currentTestFailed())
        return;
    QVERIFY(firstStage(run.of(QStringLiteral("progress")), 10) == nullptr);
    const QList<Line> progress = run.of(QStringLiteral("progress"));
    const Line *completed = firstStage(progress, 9);
    QVERIFY(completed);
    QCOMPARE(completed->value.toObject().value(QLatin1String("text")).toString(),
        QStringLiteral("Update completed!\n更新成功!"));
    // The window stays 3 s with the result, then the settings application starts.
    const auto windows = progressWindowOf(run);
    QCOMPARE(windows.size(), 2);
    QVERIFY(near(windows[1].first, completed->t + 3));
    QCOMPARE(timesOf(run, QStringLiteral("launch")).size(), 1);
    QVERIFY(near(timesOf(run, QStringLiteral("launch")).first(), completed->t + 3));
    // The path went with the success: the next boot-program start asks.
    QCOMPARE(recordsOf(run).size(), kRecords);
    const auto alerts = run.of(QStringLiteral("alert"));
    QCOMPARE(alerts.size(), 2);
    QVERIFY(alerts[1].t > completed->t + 4);
}

void TestFirmwareUpdate::lateVersionReply()
{
    // The version reply comes 0.55 s after its deadline (1.5 s). It answers
    // nothing: the version is asked again once the late reply has had its
    // time (2.5 s), and the CPU query follows the right reply.
    const QString boot = QStringLiteral("boot");
    const QString script = QStringLiteral("alert 1\n") + connectBoot() + QStringLiteral("wait 2.05\n")
        + simfw::versionReplyLine(boot, 2, 33, 2, 5) + QStringLiteral("wait 0.55\n")
        + simfw::versionReplyLine(boot, 1, 15, 1, 2) + QStringLiteral("wait 0.6\n")
        + simfw::replyLine(boot, 0, QByteArray::fromHex("010105")) + QStringLiteral("wait 1\n");
    Run run;
    runSimulator(script, &run);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(
        run.logged(kTevraKey + QStringLiteral(": cannot take reply: it came after its request's deadline")));
    QList<quint16> words;
    QList<double> times;
    for (const auto &request : simfw::requestsOf(run)) {
        words << request.word2;
        times << request.t;
    }
    QCOMPARE(words, (QList<quint16> { 0x0202, 0x0202, 0x0204 }));
    QCOMPARE(times, (QList<double> { 0.5, 2.5, 3.1 }));
    const auto alerts = run.of(QStringLiteral("alert"));
    QCOMPARE(alerts.size(), 1);
    const QString message = alerts[0].value.toObject().value(QLatin1String("message")).toString();
    QVERIFY2(message.contains(QStringLiteral("CP1")) && message.contains(QStringLiteral("1.02")),
        qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("0.00")) && !message.contains(QStringLiteral("2.05")),
        qPrintable(message));
}

void TestFirmwareUpdate::factsReadAgainForTheFile()
{
    // A product name whose code (F3) turns on the CPU and hardware-version
    // checks. The boot program's CPU query gets no answer, twice, so the
    // prompt shows no CPU; the file picked needs it. The versions and the
    // CPU are asked again before the checks, which pass: the transfer starts.
    QTemporaryDir dir;
    const QString boot = QStringLiteral("boot");
    const QString script = QStringLiteral("alert 0\nfilepanel \"%1\"\n").arg(writeFile(dir, tevraFile()))
        + QStringLiteral("connect boot \"Tevra M\" page=FF0C product=\"Tevra M(F3)\"\n")
        + QStringLiteral("wait 0.7\n") + simfw::versionReplyLine(boot, 1, 15, 1, 2)
        // The CPU is asked at 1.2 s and 3.2 s and given up at 4.2 s; the
        // file step (4.7 s) asks again once the late reply's second is over.
        + QStringLiteral("wait 4.6\n") + simfw::versionReplyLine(boot, 1, 15, 1, 2) + QStringLiteral("wait 0.1\n")
        + simfw::replyLine(boot, 0, QByteArray::fromHex("010105")) + QStringLiteral("wait 3.5\n")
        + transferReplies(boot, kRecords) + QStringLiteral("wait 4\n");
    Run run;
    runSimulator(script, &run);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(run.logged(kTevraKey + QStringLiteral(": cannot read CPU information: no valid reply")));
    QList<quint16> words;
    for (const auto &request : simfw::requestsOf(run))
        words << request.word2;
    QCOMPARE(words.mid(0, 6), (QList<quint16> { 0x0202, 0x0204, 0x0204, 0x0202, 0x0204, kCheckRunSpace }));
    QCOMPARE(run.of(QStringLiteral("alert")).size(), 1);
    QCOMPARE(recordsOf(run).size(), kRecords);
    QCOMPARE(stagesOf(run).last(), 9);
}

void TestFirmwareUpdate::resumeChecksDeviceAsItCameBack_data()
{
    QTest::addColumn<QByteArray>("cpu"); // the CPU reply of the device that comes back
    QTest::addColumn<QString>("refusal"); // null: the transfer resumes
    QTest::newRow("the same device") << QByteArray::fromHex("010105") << QString();
    QTest::newRow("another CPU") << QByteArray::fromHex("020105")
                                 << QStringLiteral("the file is for another CPU");
}

void TestFirmwareUpdate::resumeChecksDeviceAsItCameBack()
{
    // A product name whose code (F3) turns on the CPU and hardware-version
    // checks: unplugged mid-transfer and back in its boot program, the device
    // is asked for its versions and CPU at once, and the kept file goes on
    // only when it still fits what the device reports.
    QFETCH(QByteArray, cpu);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QByteArray bytes = tevraFile();
    const QString file = writeFile(dir, bytes);
    const QString boot = QStringLiteral("boot");
    const QString connect = QStringLiteral("connect boot \"Tevra M\" page=FF0C product=\"Tevra M(F3)\"\n");
    const QString script = QStringLiteral("alert 0\nfilepanel \"%1\"\n").arg(file) + connect
        + bootQueries(boot) + QStringLiteral("wait 3.5\n") + transferReplies(boot, 1)
        + QStringLiteral("wait 0.05\nremove boot\nwait 1\n") + connect + QStringLiteral("wait 0.1\n")
        + simfw::versionReplyLine(boot, 1, 15, 1, 2) + QStringLiteral("wait 0.1\n")
        + simfw::replyLine(boot, 0, cpu) + QStringLiteral("wait 2.9\n") + transferReplies(boot, kRecords)
        + QStringLiteral("wait 4\n");
    Run run;
    runSimulator(script, &run);
    if (QTest::currentTestFailed())
        return;
    // The first transfer's requests, then the queries of the device as it came back.
    const QList<simfw::SentRequest> requests = simfw::requestsOf(run);
    int resumed = 0;
    while (resumed < requests.size() && requests[resumed].t < 6.25 - 0.0005)
        ++resumed;
    QVERIFY(resumed + 2 <= requests.size());
    QCOMPARE(requests[resumed].word2, quint16(0x0202));
    QVERIFY(near(requests[resumed].t, 6.25));
    QCOMPARE(requests[resumed + 1].word2, quint16(0x0204));
    const auto alerts = run.of(QStringLiteral("alert"));
    if (refusal.isNull()) {
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(requests[resumed + 2].word2, kCheckRunSpace);
        QVERIFY(near(requests[resumed + 2].t, 6.45 + 3));
        QCOMPARE(recordsOf(run).size(), 2 + kRecords);
        QCOMPARE(recordsOf(run).last().mid(7, 300), bytes.mid(26 + 2 * 1025, 300));
        QCOMPARE(stagesOf(run).last(), 9);
        return;
    }
    QVERIFY(run.logged(
        kTevraKey + QStringLiteral(": cannot use firmware file ") + file + QStringLiteral(": ") + refusal));
    QVERIFY(alerts.size() >= 2);
    QCOMPARE(alerts[1].value.toObject().value(QLatin1String("message")).toString(),
        QStringLiteral(
            "This firmware file does not fit the device, or it is damaged. Nothing was sent to the device."));
    QCOMPARE(recordsOf(run).size(), 2); // the ones cut off by the unplug
    for (qsizetype i = resumed; i < requests.size(); ++i)
        QVERIFY(requests[i].word2 == 0x0202 || requests[i].word2 == 0x0204);
}

void TestFirmwareUpdate::fileChangedBeforeResume_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("why");
    QTest::newRow("replaced by another valid file")
        << QStringLiteral("replaced") << QStringLiteral("the file changed after its checks");
    QTest::newRow("removed") << QStringLiteral("removed") << QStringLiteral("the file cannot be read");
    QTest::newRow("grown too large") << QStringLiteral(
        "too large") << QStringLiteral("the file is too large: the transfer sends at most 524288 bytes");
}

void TestFirmwareUpdate::fileChangedBeforeResume()
{
    // Phase 1 checks the file; before the boot program resumes from the kept
    // path the file changes. The resume checks it again: one refusal, no
    // transfer, the path dropped, and the prompt's queries start.
    QFETCH(QString, change);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString file = writeFile(dir, tevraFile());
    const QString script = diagnosticsUpdateScript(file);
    const Run run = runInProcess(script, 2.0, [&] {
        QFile f(file);
        if (change == QLatin1String("removed")) {
            f.remove();
        } else if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(change == QLatin1String("replaced")
                    ? fwtest::makeFirmware(fwtest::patternBody(1025), 1024)
                    : QByteArray(524288 + 2, '\0'));
        }
    });
    QVERIFY(!run.lines.isEmpty());
    QVERIFY(run.logged(
        kTevraKey + QStringLiteral(": cannot use firmware file ") + file + QStringLiteral(": ") + why));
    const auto alerts = run.of(QStringLiteral("alert"));
    // The update button's text, then the refusal (then the boot program's
    // prompt, once the script's later replies have answered its queries).
    QVERIFY(alerts.size() >= 2);
    QCOMPARE(alerts[1].value.toObject().value(QLatin1String("message")).toString(),
        QStringLiteral(
            "This firmware file does not fit the device, or it is damaged. Nothing was sent to the device."));
    QVERIFY(near(alerts[1].t, 2.4));
    QVERIFY(recordsOf(run).isEmpty());
    QVERIFY(!run.logged(QStringLiteral("restoreFirmwareUpdate after 3 second")));
    QVERIFY(run.of(QStringLiteral("launch")).isEmpty());
    // Asks for a file: the boot program's queries 0.5 s later.
    const QList<simfw::SentRequest> boot = requestsOn(run, QStringLiteral("boot"));
    QVERIFY(!boot.isEmpty());
    QCOMPARE(boot.first().word2, quint16(0x0202));
    QVERIFY(near(boot.first().t, 2.9));
}

void TestFirmwareUpdate::bootProgramBeforeSwitchReply()
{
    // The report interface stays while the boot program's interface comes,
    // before the switch's reply has been read: phase 2 runs on the same
    // service, and phase 1's end must leave its window alone.
    QTemporaryDir dir;
    const QString file = writeFile(dir, tevraFile());
    const QString script = QStringLiteral("connect r \"Tevra M\" page=FF0A pairs=FF0A:1,FF0C:1 product=\"Tevra M\"\n"
                                          "notify OVCFGDiaSDNotification {\"%1\": \"Tevra M\"}\n"
                                          "wait 0.2\n")
                               .arg(kTevraKey)
                           + simfw::versionReplyLine(QStringLiteral("r"), 1, 15, 1, 2)
                           + QStringLiteral("alert 0\nfilepanel \"%1\"\npress OVDIAWinCtrl bView2\n").arg(file)
                           + QStringLiteral("wait 1.1\n") + simfw::replyLine(QStringLiteral("r"), 0, QByteArray(1, '\1'))
                           + QStringLiteral("wait 0.05\nconnect boot \"Tevra M\" page=FF0C product=\"Tevra M\"\n")
                           + QStringLiteral("wait 0.05\n") + ok(QStringLiteral("r")) + QStringLiteral("wait 3\n")
                           + transferReplies(QStringLiteral("boot"), kRecords) + QStringLiteral("wait 4\n");
    Run run;
    runSimulator(script, &run);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(stagesOf(run).last(), 9);
    QList<double> hidden;
    for (const Line &line : run.of(QStringLiteral("window"))) {
        const QJsonObject w = line.value.toObject();
        if (w.value(QLatin1String("name")).toString() == QLatin1String("OVIAPWinCtrl")
            && !w.value(QLatin1String("shown")).toBool())
            hidden << line.t;
    }
    // Closed once, 3 s after the result; not at phase 1's end (4.3 s).
    QCOMPARE(hidden.size(), 1);
    QVERIFY(near(hidden.first(), run.of(QStringLiteral("progress")).last().t + 3));
    QCOMPARE(run.of(QStringLiteral("launch")).size(), 1);
}

void TestFirmwareUpdate::secondDeviceDuringTransfer_data()
{
    QTest::addColumn<QString>("connect"); // the second device's interfaces
    QTest::addColumn<QString>("iface"); // its command interface
    // What is sent to once the first has gone; none: the second, in its
    // application program, is bound once the update has ended.
    QTest::addColumn<QString>("rebound");
    QTest::newRow("in its boot program")
        << QStringLiteral("connect boot2 \"Tevra M\" page=FF0C product=\"Tevra M\"\n") << QStringLiteral("boot2")
        << QStringLiteral("boot2");
    QTest::newRow("in its application program")
        << QStringLiteral("connect r2 \"Tevra M\" page=FF0A product=\"Tevra M\"\n"
                          "connect c2 \"Tevra M\" page=FF0B pairs=FF0B:1,FF0C:1 product=\"Tevra M\"\n")
        << QStringLiteral("c2") << QString();
}

void TestFirmwareUpdate::secondDeviceDuringTransfer()
{
    // A second tablet of the same model comes while the first one's
    // transfer runs: the two share the key and so the service, which serves
    // the first to its end. Nothing goes to the second, which was never
    // checked, and the first gets every record. Once the first has gone, the
    // second is bound as if it had just been plugged in.
    QFETCH(QString, connect);
    QFETCH(QString, iface);
    QFETCH(QString, rebound);
    QTemporaryDir dir;
    const QByteArray bytes = tevraFile();
    QString answers;
    for (int i = 0; i < 6; ++i)
        answers += QStringLiteral("wait 0.1\n") + ok(iface);
    const QString script = QStringLiteral("alert 0\nfilepanel \"%1\"\n").arg(writeFile(dir, bytes)) + connectBoot()
        + bootQueries(QStringLiteral("boot")) + QStringLiteral("wait 3.5\n")
        + transferReplies(QStringLiteral("boot"), 1) + QStringLiteral("wait 0.05\n") + connect + answers
        + QStringLiteral("wait 0.05\n") + ok(QStringLiteral("boot")) + QStringLiteral("wait 0.1\n")
        + ok(QStringLiteral("boot")) + QStringLiteral("wait 6\nremove boot\nwait 2\n");
    Run run;
    runSimulator(script, &run);
    if (QTest::currentTestFailed())
        return;
    // Bound once the update has ended, or once the first has gone.
    double removedAt = -1;
    for (const Line &line : run.of(QStringLiteral("log"))) {
        const QString text = line.value.toString();
        if (removedAt < 0
            && (text.startsWith(QLatin1String("unplug: "))
                || text == kTevraKey + QStringLiteral(": binding the other device of this model: the firmware update has ended")))
            removedAt = line.t;
    }
    QVERIFY(removedAt > 0);
    for (const simfw::SentRequest &request : requestsOn(run, iface))
        QVERIFY(request.t >= removedAt);
    const QList<Line> logs = run.of(QStringLiteral("log"));
    QCOMPARE(std::count_if(logs.begin(), logs.end(),
                 [](const Line &line) {
                     return line.value.toString() == QLatin1String("restoreFirmwareUpdate after 3 second");
                 }),
        1);
    QCOMPARE(recordsOf(run).size(), kRecords);
    QCOMPARE(recordsOf(run).last().mid(7, 300), bytes.mid(26 + 2 * 1025, 300));
    QCOMPARE(stagesOf(run).last(), 9);
    QVERIFY(run.logged(kTevraKey
        + QStringLiteral(": cannot bind a second device's command interface: a device of this model is in its boot "
                         "program")));
    if (rebound.isNull()) {
        QVERIFY(run.logged(
            kTevraKey + QStringLiteral(": binding the other device of this model: the firmware update has ended")));
        return;
    }
    bool sentAfter = false;
    for (const Line &line : run.of(QStringLiteral("setReport"))) {
        sentAfter = sentAfter
            || (line.t >= removedAt
                && line.value.toObject().value(QLatin1String("iface")).toString() == rebound);
    }
    QVERIFY(sentAfter);
}

void TestFirmwareUpdate::closedWindowForgetsPath()
{
    // The diagnostics window closed right after phase 1's switch: the path
    // is gone, so the boot program's enumeration asks for a file (quit
    // notice and version request 0.5 s later) instead of resuming.
    QTemporaryDir dir;
    QString script = diagnosticsUpdateScript(writeFile(dir, tevraFile()));
    script.replace(QStringLiteral("wait 0.5\nremove r\n"), QStringLiteral("press OVDIAWinCtrl bView5\nwait 0.5\nremove r\n"));
    Run run;
    runSimulator(script, &run);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!run.logged(QStringLiteral("restoreFirmwareUpdate after 3 second")));
    QCOMPARE(timesOf(run, QStringLiteral("notify"), kQuit), (QList<double>{1.2, 2.9}));
    const QList<simfw::SentRequest> boot = requestsOn(run, QStringLiteral("boot"));
    QVERIFY(!boot.isEmpty());
    QCOMPARE(boot.first().word2, quint16(0x0202));
    QVERIFY(near(boot.first().t, 2.9));
    QVERIFY(recordsOf(run).isEmpty());
}

void TestFirmwareUpdate::diagnosticsWindowClosesWithDevice()
{
    // Closing by its button, and by the device's removal; a press without a
    // window is refused with a line.
    Run run;
    runSimulator(QStringLiteral("connect r \"Tevra M\" page=FF0A product=\"Tevra M\"\n"
                                "connect c \"Tevra M\" page=FF0B pairs=FF0B:1,FF0C:1 product=\"Tevra M\"\n"
                                "notify OVCFGDiaSDNotification {\"%1\": \"Tevra M\"}\n"
                                "wait 0.1\npress OVDIAWinCtrl bView5\nwait 0.1\n"
                                "press OVDIAWinCtrl bView5\n"
                                "notify OVCFGDiaSDNotification {\"%1\": \"Tevra M\"}\nwait 0.1\n"
                                "notify OVCFGDiaSDNotification {\"%1\": \"Tevra M\"}\nwait 0.1\n"
                                "remove c\nremove r\nwait 2\n")
                     .arg(kTevraKey),
                 &run);
    QStringList shown;
    for (const Line &line : run.of(QStringLiteral("window")))
        shown << (line.value.toObject().value(QLatin1String("shown")).toBool() ? QStringLiteral("+") : QStringLiteral("-"));
    // A second request only raises the open window.
    QCOMPARE(shown, (QStringList{QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("+"), QStringLiteral("-")}));
    QVERIFY(run.logged(QStringLiteral("script line 7: cannot press bView5 of OVDIAWinCtrl: no such open window or control")));
}

void TestFirmwareUpdate::diagnosticsDuringPrompt_data()
{
    QTest::addColumn<QString>("answer"); // the prompt's, after 1 s
    QTest::addColumn<bool>("picked");
    QTest::newRow("file picked") << QStringLiteral("alert 0 after 1\n") << true;
    QTest::newRow("prompt cancelled") << QStringLiteral("alert 1 after 1\n") << false;
}

void TestFirmwareUpdate::diagnosticsDuringPrompt()
{
    // The settings application asks twice for the diagnostics window of a
    // tablet whose boot program's prompt is open. The window shows what is
    // known and asks the device nothing: one prompt in all, and only the
    // chosen file's records go out, in order.
    QFETCH(QString, answer);
    QFETCH(bool, picked);
    QTemporaryDir dir;
    const QByteArray bytes = tevraFile();
    const QString open = QStringLiteral("notify OVCFGDiaSDNotification {\"%1\": \"Tevra M\"}\n").arg(kTevraKey);
    // The prompt opens at 1.3 s and is answered at 2.3 s; the file step
    // follows at 2.8 s and the transfer at 5.8 s.
    const QString script = answer + QStringLiteral("filepanel \"%1\"\n").arg(writeFile(dir, bytes)) + connectBoot()
        + bootQueries(QStringLiteral("boot")) + QStringLiteral("wait 0.2\n") + open + QStringLiteral("wait 0.2\n")
        + open + QStringLiteral("wait 4.1\n") + transferReplies(QStringLiteral("boot"), kRecords)
        + QStringLiteral("wait 2\n") + open + QStringLiteral("wait 2\n");
    Run run;
    runSimulator(script, &run);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(run.of(QStringLiteral("alert")).size(), 1);
    QList<quint16> words;
    for (const auto &request : simfw::requestsOf(run))
        words << request.word2;
    if (!picked) {
        // The driver ends 0.5 s after the answer, as the prompt's Cancel asks.
        QCOMPARE(words, (QList<quint16>{0x0202, 0x0204}));
        QVERIFY(near(run.lines.last().t, 2.8));
        QCOMPARE(run.lines.last().value.toString(), QStringLiteral("firmware prompt cancelled"));
        return;
    }
    QCOMPARE(words, (QList<quint16>{0x0202, 0x0204, kCheckRunSpace, kFlashSpace, kParameters, kRecord, kRecord,
                                    kRecord}));
    QCOMPARE(recordsOf(run).last().mid(7, 300), bytes.mid(26 + 2 * 1025, 300));
    QCOMPARE(stagesOf(run), (QList<int>{1, 2, 3, 3, 3, 3, 9}));
    QCOMPARE(run.of(QStringLiteral("launch")).size(), 1);
    // The two requests opened one window, once the prompt had closed.
    QList<bool> shown;
    for (const Line &line : run.of(QStringLiteral("window"))) {
        const QJsonObject w = line.value.toObject();
        if (w.value(QLatin1String("name")).toString() == QLatin1String("OVDIAWinCtrl"))
            shown << w.value(QLatin1String("shown")).toBool();
    }
    QCOMPARE(shown, (QList<bool>{true, false}));
    QCOMPARE(run.lines.last().value.toString(), QStringLiteral("end of script"));
}

void TestFirmwareUpdate::secondTabletDuringPrompt()
{
    // A second Tevra M, in its application program, comes while the first
    // one's prompt is open. The first keeps the command interface until its
    // update has ended: every record goes to it, nothing to the second, which
    // is bound after the update, with a line that says so.
    QTemporaryDir dir;
    const QByteArray bytes = tevraFile();
    const QString script = QStringLiteral("alert 0 after 1\nfilepanel \"%1\"\n").arg(writeFile(dir, bytes))
        + connectBoot() + bootQueries(QStringLiteral("boot"))
        + QStringLiteral("wait 0.2\nconnect r2 \"Tevra M\" page=FF0A product=\"Tevra M\"\n"
                         "connect c2 \"Tevra M\" page=FF0B pairs=FF0B:1,FF0C:1 product=\"Tevra M\"\n")
        + QStringLiteral("wait 4.3\n") + transferReplies(QStringLiteral("boot"), kRecords)
        + QStringLiteral("wait 4\n");
    Run run;
    runSimulator(script, &run);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(recordsOf(run).size(), kRecords);
    QCOMPARE(stagesOf(run).last(), 9);
    for (const simfw::SentRequest &request : simfw::requestsOf(run)) {
        if (request.word2 == kCheckRunSpace || request.word2 == kRecord || request.word2 == kFlashSpace)
            QCOMPARE(request.iface, QStringLiteral("boot"));
    }
    QVERIFY(run.logged(kTevraKey
        + QStringLiteral(": cannot bind a second device's command interface: a device of this model is in its boot "
                         "program")));
    const double completed = firstStage(run.of(QStringLiteral("progress")), 9)->t;
    bool bound = false;
    for (const Line &line : run.of(QStringLiteral("log"))) {
        if (line.value.toString()
            == kTevraKey + QStringLiteral(": binding the other device of this model: the firmware update has ended")) {
            bound = true;
            QVERIFY(line.t >= completed);
        }
    }
    QVERIFY(bound);
    for (const simfw::SentRequest &request : requestsOn(run, QStringLiteral("c2")))
        QVERIFY(request.t >= completed);
}

void TestFirmwareUpdate::backRightAfterLastRecord_data()
{
    QTest::addColumn<double>("after"); // seconds after the acknowledgement; 0: in its turn
    QTest::newRow("in the acknowledgement's turn") << 0.0;
    QTest::newRow("0.1 s after the acknowledgement") << 0.1;
}

void TestFirmwareUpdate::backRightAfterLastRecord()
{
    // The tablet restarts at once after acknowledging its last record and
    // comes back in its boot program: a finished update, whatever was
    // handled first. Stage 9, one launch, and the boot program asks for a
    // file instead of flashing the same one again.
    QFETCH(double, after);
    QTemporaryDir dir;
    // The second prompt's answer is queued too: Cancel, once the first
    // update's result has had its 3 s.
    const QString head = QStringLiteral("alert 0\nfilepanel \"%1\"\nalert 1 after 5\n").arg(writeFile(dir, tevraFile()))
        + connectBoot() + bootQueries(QStringLiteral("boot")) + QStringLiteral("wait 3.5\n")
        + transferReplies(QStringLiteral("boot"), kRecords - 1);
    const QString back = QStringLiteral("connect boot2 \"Tevra M\" page=FF0C product=\"Tevra M\"\n");
    // The last record goes out at 5.3 s and is acknowledged at 5.4 s.
    const QString script = head
        + (after > 0 ? QStringLiteral("wait 0.2\nremove boot\n") + back : QStringLiteral("wait 0.1\n"))
        + bootQueries(QStringLiteral("boot2")) + QStringLiteral("wait 12\n");
    driverapp::Simulator *simulator = nullptr;
    const Run run = runInProcess(script, 5.4, [&] {
        const QByteArray ack = simfw::replyReport(0, QByteArray());
        platform::sim::SimHidSystem &hid = simulator->simulated().hid;
        hid.report(QStringLiteral("boot"),
            std::span(reinterpret_cast<const std::uint8_t *>(ack.constData()), size_t(ack.size())));
        if (after > 0)
            return;
        hid.remove(QStringLiteral("boot"));
        hid.connect(QStringLiteral("boot2"), bootProgramProperties());
    }, &simulator);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(recordsOf(run).size(), kRecords);
    const QList<Line> progress = run.of(QStringLiteral("progress"));
    QVERIFY(firstStage(progress, 10) == nullptr);
    QVERIFY(firstStage(progress, 9));
    QCOMPARE(run.of(QStringLiteral("launch")).size(), 1);
    QVERIFY(!requestsOn(run, QStringLiteral("boot2")).isEmpty());
    for (const simfw::SentRequest &request : requestsOn(run, QStringLiteral("boot2")))
        QVERIFY(request.word2 == 0x0202 || request.word2 == 0x0204);
    // Asked for a file: the second prompt.
    QCOMPARE(run.of(QStringLiteral("alert")).size(), 2);
}

void TestFirmwareUpdate::resumedWindowStays()
{
    // Unplugged in the middle of the transfer and back 1 s later: the
    // failure is shown for its 3 s by the first service's window, and the
    // resumed update's own window stays until its stage 9 has been shown
    // for 3 s.
    QTemporaryDir dir;
    const QString script = QStringLiteral("alert 0\nfilepanel \"%1\"\n").arg(writeFile(dir, tevraFile()))
        + connectBoot() + bootQueries(QStringLiteral("boot")) + QStringLiteral("wait 3.5\n")
        + transferReplies(QStringLiteral("boot"), 1) + QStringLiteral("wait 0.05\nremove boot\nwait 1\n")
        + connectBoot() + QStringLiteral("wait 3.1\n") + transferReplies(QStringLiteral("boot"), kRecords)
        + QStringLiteral("wait 5\n");
    Run run;
    runSimulator(script, &run);
    if (QTest::currentTestFailed())
        return;
    const QList<Line> progress = run.of(QStringLiteral("progress"));
    const Line *completed = firstStage(progress, 9);
    QVERIFY(completed);
    QVERIFY(firstStage(progress, 10));
    // Shown at the resume, hidden only 3 s after stage 9.
    const auto windows = progressWindowOf(run);
    QVERIFY(!windows.isEmpty());
    QCOMPARE(windows.last().second, false);
    QVERIFY(near(windows.last().first, completed->t + 3));
    double resumedAt = -1;
    for (const Line &line : run.of(QStringLiteral("log"))) {
        if (line.value.toString() == QLatin1String("restoreFirmwareUpdate after 3 second"))
            resumedAt = line.t;
    }
    for (const auto &[t, shown] : windows) {
        if (t > resumedAt && t < completed->t + 3)
            QVERIFY2(shown, qPrintable(QStringLiteral("hidden at %1").arg(t)));
    }
    QCOMPARE(run.of(QStringLiteral("launch")).size(), 1);
}

void TestFirmwareUpdate::peerRepeatsDuringAlert()
{
    // While another device's prompt is open, a peer on the bus opens and
    // hides the Tevra M's diagnostics window 10,000 times. What waits for
    // the prompt's end stays within a few pieces of work, and the version
    // query that was on its way when the prompt opened gets its reply.
    // The Tevra S's prompt opens at 1.2 s and is cancelled at 7.2 s. The
    // Tevra M's window opens at 1.0 s; its version request goes out then,
    // and its reply comes at 1.5 s, inside the prompt.
    QString script = QStringLiteral("alert 1 after 6\n"
                                    "connect r \"Tevra M\" page=FF0A product=\"Tevra M\"\n"
                                    "connect c \"Tevra M\" page=FF0B pairs=FF0B:1,FF0C:1 product=\"Tevra M\"\n"
                                    "connect sboot \"Tevra S\" page=FF0C product=\"Tevra S\"\n"
                                    "wait 0.6\n")
        + simfw::versionReplyLine(QStringLiteral("sboot"), 1, 15, 1, 2) + QStringLiteral("wait 0.4\n")
        + QStringLiteral("notify OVCFGDiaSDNotification {\"%1\": \"Tevra M\"}\n").arg(kTevraKey)
        + QStringLiteral("wait 0.2\n") + simfw::replyLine(QStringLiteral("sboot"), 0, QByteArray::fromHex("010105"))
        + QStringLiteral("wait 0.1\n");
    for (int i = 0; i < 10000; ++i) {
        script += QStringLiteral("notify OVCFGDiaSDNotification {\"%1\": \"Tevra M\"}\n"
                                 "notify OVUI_DeviceDisconnect_Hide_Noti\n")
                      .arg(kTevraKey);
    }
    script += QStringLiteral("wait 0.2\n") + simfw::versionReplyLine(QStringLiteral("c"), 1, 15, 1, 2)
        + QStringLiteral("wait 8\n");
    driverapp::Simulator *simulator = nullptr;
    int mostHeld = 0;
    std::function<void()> sample;
    int sampler = 0;
    sample = [&] {
        mostHeld = std::max(mostHeld, simulator->platform().modalRuns.heldBack());
        simulator->platform().runLoop.after(0.05, &sampler, sample);
    };
    const Run run = runInProcess(script, 1.25, sample, &simulator);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(mostHeld <= 8, qPrintable(QString::number(mostHeld)));
    QVERIFY(!run.logged(kTevraKey + QStringLiteral(": cannot read reply: none within 1000 ms")));
    QVERIFY(!run.logged(QStringLiteral("c: cannot hold every report during an alert: the oldest are dropped")));
}

QTEST_GUILESS_MAIN(TestFirmwareUpdate)
#include "tst_firmwareupdate.moc"
