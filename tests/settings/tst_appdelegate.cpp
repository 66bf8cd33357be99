/*
 * Tests the settings application's delegate on the simulated platform: start-up, the driver's
 * device answers and the timed first-device sequence, unplugging, the driver going away, export
 * and import through file panels, quitting, showing the window, and the no-device view's commands.
 * The Settings fixture plays the driver. It records every post through the bus hook and injects
 * the driver's notices, each handled on a later run-loop turn that drain() or advance() runs. A
 * test builds the fixture, starts it with or without devices, clears `posted`, acts, then compares
 * posts, stores, widgets, files and alerts. The store's log line is expected before each store it
 * creates.
 */
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "controls/orvanepopupbutton.h"
#include "controls/orvanetabview.h"
#include "platform/plist.h"
#include "platform/sim/simplatform.h"
#include "platform/stringtable.h"
#include "platform/strings.h"
#include "platform/workspace.h"
#include "settings/appdelegate.h"
#include "settings/mainwindowctrl.h"
#include "settings/modalruns.h"
#include "settings/ovwindow.h"
#include "settings/pageviewctrl.h"
#include "store/ovmodels.h"
#include "store/ovpublicdefine.h"
#include "store/ovpublicobject.h"
#include "support_alertcatcher.h"

using platform::Notification;
using platform::sim::SimBus;
using platform::sim::SimPlatform;
using settings::AppDelegate;
using namespace store;

namespace {

// The bundle ids that the workspace reports as running; kDriverPath is what the application
// launches when the driver is not running.
const QString kDriverId = QStringLiteral("com.orvane.OrvaneTabletDriver");
const QString kSettingId = QStringLiteral("com.orvane.OrvaneTabletSetting");
const QString kDriverPath = QStringLiteral("/Applications/OrvaneTablet/Tools/OrvaneTabletDriver.app");

QString keyOf(Model model)
{
    return devKeyFor(model);
}

// Logged once per device store that loads; each must be expected or the test's output check fails.
const QString kBandLog = QStringLiteral("There is no mmap_num");

// Each ignoreMessage covers one occurrence, and QTest fails when an ignored message never comes,
// so `count` must equal the number of stores created; zero registers nothing.
void expectBandLogs(int count)
{
    for (int i = 0; i < count; ++i)
        QTest::ignoreMessage(QtInfoMsg, qUtf8Printable(kBandLog));
}

// The settings application on the simulated platform, with the driver's side
// of the bus played by the test: what the application posts is recorded,
// what the driver would post is injected.
struct Settings
{
    // `ownCopies` is how many copies of the settings application the workspace reports; with two,
    // start-up ends the application.
    explicit Settings(bool driverRunning = true, int ownCopies = 1)
    {
        sim.workspace.setRunning(kSettingId, ownCopies);
        if (driverRunning)
            sim.workspace.setRunning(kDriverId, 1);
        // Every post is kept in order, including those made while the delegate handles an injected
        // notice.
        bus.setPostHook([this](const auto &, const Notification &n) { posted.append(n); });
        delegate = std::make_unique<AppDelegate>(sim.platform());
    }
    void start()
    {
        // The launch defers its work to the next turn, so nothing happens until the drain.
        delegate->applicationDidFinishLaunching();
        sim.runLoop.drain();
    }
    // Starts, then the driver's answer names these devices (new to this
    // application: each store creates the model's defaults).
    void startWith(const QStringList &keys)
    {
        start();
        QVariantMap answer;
        for (const QString &key : keys)
            answer.insert(key, true);
        // Registered before the answer is handled, since each listed key makes a store that logs.
        expectBandLogs(int(keys.size()));
        announce(answer);
    }
    // The driver's device notice; delivered on the application's next turn.
    void announce(const QVariantMap &userInfo)
    {
        // Injected notices wait for the drain to be handled.
        bus.inject(Notification { QString(OVCFGResponseDNotification), QString(), userInfo });
        sim.runLoop.drain();
    }
    QStringList postedNames() const
    {
        QStringList names;
        for (const Notification &n : posted)
            names.append(n.name);
        return names;
    }
    QStringList postedKeys() const
    {
        QStringList keys;
        for (const Notification &n : posted) {
            // Only the current-device notices, which carry the device key in `object`, not in
            // userInfo.
            if (n.name == OV_GetCurDevKey_Noti)
                keys.append(n.object);
        }
        return keys;
    }
    QStringList items() const { return delegate->mainWindow().ibPopupBtn()->itemTitles(); }
    controls::OrvaneTabView *tabs() const { return delegate->mainWindow().ibTabView(); }
    QWidget *shown() const { return delegate->window()->contentView(); }
    // A null content view is not the no-device view, so before launch this is false.
    bool noDeviceShown() const { return shown() && shown() == delegate->cttView(); }

    SimBus bus;
    // Declared after `bus`, so the bus exists when the platform is built with it.
    SimPlatform sim { bus, kSettingId };
    QList<Notification> posted;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

class TestAppDelegate : public QObject
{
    Q_OBJECT

private slots:
    void startUp_data();
    void startUp();
    void answerWithSeveralDevices();
    void firstDeviceSequence();
    void sequenceStopsWithLastDevice();
    void disconnect_data();
    void disconnect();
    void hideNoticeBeforeRemoval();
    void repeatedYesKeepsStore();
    void parkedDuringModalRun();
    void driverDisappears();
    void exportSettings_data();
    void exportSettings();
    void exportReplacesOnlyWhatThePanelAsked_data();
    void exportReplacesOnlyWhatThePanelAsked();
    void importSettings();
    void panelsStartInDocuments_data();
    void panelsStartInDocuments();
    void quitAndStop();
    void showFromDriver_data();
    void showFromDriver();
    void renderNoDeviceView();
    void commandsWithoutDevice_data();
    void commandsWithoutDevice();
    void setupGuideThatCannotOpen_data();
    void setupGuideThatCannotOpen();
};

void TestAppDelegate::startUp_data()
{
    QTest::addColumn<bool>("driverRunning");
    QTest::addColumn<int>("ownCopies");
    QTest::addColumn<QStringList>("posted");
    QTest::addColumn<QStringList>("launched");
    QTest::addColumn<bool>("quits");

    // Running driver: a request is posted and nothing launched. No driver: it is launched and
    // nothing posted. A second copy: quit is requested and nothing else happens.
    QTest::newRow("driver running: asks it") << true << 1 << QStringList { OVCFGRequestDNotification }
                                             << QStringList() << false;
    QTest::newRow("no driver: launches it") << false << 1 << QStringList() << QStringList { kDriverPath }
                                            << false;
    QTest::newRow("second copy: ends before anything") << true << 2 << QStringList() << QStringList() << true;
}

void TestAppDelegate::startUp()
{
    QFETCH(bool, driverRunning);
    QFETCH(int, ownCopies);
    QFETCH(QStringList, posted);
    QFETCH(QStringList, launched);
    QFETCH(bool, quits);

    Settings app(driverRunning, ownCopies);
    // The launch is called directly rather than through start(), so the turn before the drain can
    // be checked.
    app.delegate->applicationDidFinishLaunching();
    // Nothing happens in the launch turn itself.
    QVERIFY(app.posted.isEmpty());
    QVERIFY(!app.delegate->cttView());
    app.sim.runLoop.drain();

    QCOMPARE(app.postedNames(), posted);
    QCOMPARE(app.sim.workspace.launched(), launched);
    QCOMPARE(app.sim.runLoop.quitRequested(), quits);
    // A quitting copy never builds the no-device view nor shows its window.
    if (quits) {
        QVERIFY(!app.delegate->cttView());
        QVERIFY(!app.delegate->window()->isVisible());
        return;
    }
    QVERIFY(app.noDeviceShown());
    QVERIFY(app.delegate->window()->isVisible());
    auto *text = app.delegate->cttView()->findChild<QLabel *>();
    QVERIFY(text);
    // The empty check makes the comparison mean something: a missing string would compare equal on
    // both sides.
    QCOMPARE(text->text(), app.sim.strings.text(QStringLiteral("OVS_AD_NF")));
    QVERIFY(!text->text().isEmpty());
    QVERIFY(app.items().isEmpty());
}

void TestAppDelegate::answerWithSeveralDevices()
{
    Settings app;
    app.start();
    // Drops start-up's request so only the answer's posts are counted.
    app.posted.clear();
    const QString tevraM = keyOf(Model::TevraM);
    const QString sorvi = keyOf(Model::Sorvi16Pro);
    // Two stores only: the key with no product name and the non-boolean value make none.
    expectBandLogs(2);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^1-2: cannot list the device")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(": cannot take the device notice")));
    app.announce({ { tevraM, true }, { sorvi, true }, { QStringLiteral("1-2"), true },
        { keyOf(Model::TevraQ), QStringLiteral("yes") } });

    // In the dictionary's order; a key without a product name and a value
    // that is no boolean are left out.
    QStringList expected { QString::fromUtf8(rowFor(Model::TevraM).productName),
        QString::fromUtf8(rowFor(Model::Sorvi16Pro).productName) };
    // QVariantMap is ordered by key, and the popup follows that order; when the Sorvi key sorts
    // first, the two expected names swap.
    if (sorvi < tevraM)
        std::swap(expected[0], expected[1]);
    QCOMPARE(app.items(), expected);
    QCOMPARE(app.delegate->deviceKeys().size(), 2);
    // One key notice, for the selected (first) device.
    QCOMPARE(app.postedKeys(), QStringList { app.delegate->cursorKey() });
    QCOMPARE(app.delegate->mainWindow().ibPopupBtn()->titleOfSelectedItem(), expected.first());

    for (const QString &key : { tevraM, sorvi }) {
        store::OVPublicObject *object = app.delegate->storeForKey(key);
        QVERIFY(object);
        QCOMPARE(object->variant(), StoreVariant::Settings);
        QVERIFY(object->configurationList());
        // Each device has pages of its own, named after its store's view names.
        QCOMPARE(app.delegate->pageForKey(settings::kTabPen, key)->nibName(), object->penViewXIBName());
        QCOMPARE(app.delegate->pageForKey(settings::kTabBoard, key)->nibName(), object->boardViewXIBName());
        // Pages load when their tab is first shown, not at the connection.
        QVERIFY(!app.delegate->pageForKey(settings::kTabTablet, key)->isViewLoaded());
    }
}

void TestAppDelegate::firstDeviceSequence()
{
    Settings app;
    const QString key = keyOf(Model::TevraM);
    app.startWith({ key });
    QCOMPARE(app.postedKeys(), QStringList { key });
    QVERIFY(app.noDeviceShown());

    struct Step
    {
        // `content` tells whether the content view has replaced the no-device view; `tab` is -1
        // where no content is checked.
        double at; // seconds after the announcement
        bool content;
        bool tabsHidden;
        int tab;
    };
    // The content at 1.0 s with the tabs hidden, the monitor page at 1.1 s,
    // the pen page at 1.2 s, the tabs shown at 1.4 s.
    // Each check a millisecond after its step.
    const Step steps[] = { { 0.99, false, false, -1 }, { 1.001, true, true, settings::kTabPen },
        { 1.101, true, true, settings::kTabMonitor }, { 1.201, true, true, settings::kTabPen },
        { 1.39, true, true, settings::kTabPen }, { 1.401, true, false, settings::kTabPen } };
    // The loop advances by the difference from the last step, so that from 1.001 to 1.101 only 0.1
    // s passes.
    double now = 0;
    for (const Step &step : steps) {
        app.sim.runLoop.advance(step.at - now);
        now = step.at;
        // Names the failing step by its time in the failure message.
        const QByteArray at = QByteArray::number(step.at);
        QVERIFY2(app.noDeviceShown() != step.content, at);
        if (!step.content)
            continue;
        QVERIFY2(app.shown() == app.delegate->contentView(), at);
        QVERIFY2(app.tabs()->isHidden() == step.tabsHidden, at);
        QVERIFY2(app.tabs()->indexOfSelectedTabViewItem() == step.tab, at);
    }
    // The monitor and pen pages were attached on the way; the others wait.
    QVERIFY(app.delegate->pageForKey(settings::kTabMonitor, key)->isViewLoaded());
    QVERIFY(app.delegate->pageForKey(settings::kTabPen, key)->isViewLoaded());
    QVERIFY(!app.delegate->pageForKey(settings::kTabTablet, key)->isViewLoaded());
    // The sequence switches pages without a second current-device notice.
    QCOMPARE(app.postedKeys().size(), 1);
}

void TestAppDelegate::sequenceStopsWithLastDevice()
{
    Settings app;
    const QString key = keyOf(Model::TevraM);
    app.startWith({ key });
    // Past the content's step at 1.0 s but before the monitor page at 1.1 s, so the sequence is
    // under way.
    app.sim.runLoop.advance(1.05);
    QVERIFY(!app.noDeviceShown());
    // The only device goes in the middle of the sequence.
    app.announce({ { key, false } });
    QVERIFY(app.noDeviceShown());
    QCOMPARE(app.tabs()->indexOfSelectedTabViewItem(), int(settings::kTabAbout));

    // The rest of the sequence never runs: the no-device view and About stay.
    app.sim.runLoop.advance(2);
    QVERIFY(app.noDeviceShown());
    QCOMPARE(app.tabs()->indexOfSelectedTabViewItem(), int(settings::kTabAbout));

    // A device that comes later runs it again.
    app.posted.clear();
    expectBandLogs(1);
    app.announce({ { keyOf(Model::TevraS), true } });
    QCOMPARE(app.postedKeys(), QStringList { keyOf(Model::TevraS) });
    // Runs the new device's sequence up to just past its last step, when the tabs are shown.
    app.sim.runLoop.advance(1.401);
    QVERIFY(!app.noDeviceShown());
    QCOMPARE(app.tabs()->indexOfSelectedTabViewItem(), int(settings::kTabPen));
    QVERIFY(!app.tabs()->isHidden());
}

void TestAppDelegate::disconnect_data()
{
    QTest::addColumn<bool>("unplugSelected");
    QTest::addColumn<bool>("onAbout");
    QTest::addColumn<bool>("lastOne");
    QTest::addColumn<QStringList>("posted"); // in order, key notices as "key:<index>"

    // When another device stays, the hide notice goes first and a key notice for the staying
    // device follows; an unselected device goes silently; the last one gets the hide notice alone,
    // since no key is left to name.
    QTest::newRow("selected, another stays")
        << true << false << false << QStringList { OVUI_DeviceDisconnect_Hide_Noti, QStringLiteral("key") };
    // The driver must not keep the removed key as its current device.
    QTest::newRow("selected, About tab shown")
        << true << true << false << QStringList { OVUI_DeviceDisconnect_Hide_Noti, QStringLiteral("key") };
    QTest::newRow("not selected") << false << false << false << QStringList();
    QTest::newRow("the last one") << true << false << true << QStringList { OVUI_DeviceDisconnect_Hide_Noti };
}

void TestAppDelegate::disconnect()
{
    QFETCH(bool, unplugSelected);
    QFETCH(bool, onAbout);
    QFETCH(bool, lastOne);
    QFETCH(QStringList, posted);

    Settings app;
    const QString first = keyOf(Model::TevraM);
    const QString second = keyOf(Model::TevraS);
    app.startWith({ first });
    // A second device is there in every row except the last-one row.
    if (!lastOne) {
        expectBandLogs(1);
        app.announce({ { second, true } });
    }
    // Past the whole first-device sequence, whose last step is at 1.4 s.
    app.sim.runLoop.advance(1.5);
    if (onAbout)
        app.tabs()->selectTabViewItemAtIndex(settings::kTabAbout);
    const QString selected = app.delegate->cursorKey();
    QCOMPARE(selected, first);
    // A change not yet saved is written when the device goes.
    app.delegate->storeForKey(first)->updateConfiguration(OVCFGPenKey, OVCFGPenKeyUp, qint64(5));
    const QString gone = unplugSelected ? first : second;
    const QString stays = unplugSelected ? second : first;
    const QString ownFile = app.delegate->storeForKey(gone)->cfgFilePath();
    // The file is removed first, so finding it afterwards shows that removing the device wrote it.
    QFile::remove(ownFile);
    app.posted.clear();

    app.bus.inject(Notification { QString(OVCFGResponseDNotification), QString(), { { gone, false } } });
    app.sim.runLoop.drain();
    QVERIFY(!app.delegate->storeForKey(gone));
    QVERIFY(!app.items().contains(QString::fromUtf8(rowFor(*modelForKey(gone)).productName)));
    // The pending save reached the disk.
    QFile file(ownFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QVariantMap saved = platform::plist::parse(file.readAll()).value_or(QVariant()).toMap();
    // The file must open in every row, so the gone device's store is written either way; the
    // changed value is in it only when the first device went.
    QCOMPARE(saved.value(OVCFGPenKey).toMap().value(OVCFGPenKeyUp).isValid(), gone == first);

    QStringList names;
    // Key notices are checked to name the staying device and then counted as "key"; settings
    // notices are skipped, since the store's save may post them.
    for (const Notification &n : app.posted) {
        if (n.name == OV_GetCurDevKey_Noti) {
            QCOMPARE(n.object, stays);
            names.append(QStringLiteral("key"));
        } else if (n.name != OVCFGDNotification) {
            names.append(n.name);
        }
    }
    QCOMPARE(names, posted);
    // With no device left, the cursor key is null and About is shown.
    if (lastOne) {
        QVERIFY(app.noDeviceShown());
        QCOMPARE(app.tabs()->indexOfSelectedTabViewItem(), int(settings::kTabAbout));
        QVERIFY(app.delegate->cursorKey().isNull());
        return;
    }
    QCOMPARE(app.delegate->cursorKey(), stays);
    QCOMPARE(app.delegate->deviceKeys(), QStringList { stays });
    QVERIFY(!app.noDeviceShown());
    // Only when the shown device went and the pen tab was in front is the remaining device's page
    // put in its place.
    if (!onAbout && unplugSelected) {
        // The pen tab now shows the remaining device's pen page.
        QCOMPARE(app.tabs()->view(settings::kTabPen), app.delegate->pageForKey(settings::kTabPen, stays)->view());
    }
}

void TestAppDelegate::hideNoticeBeforeRemoval()
{
    Settings app;
    const QString key = keyOf(Model::TevraM);
    app.startWith({ key, keyOf(Model::TevraS) });
    // An editor of the device, in this process, must still find its device
    // when the hide notice reaches it.
    bool storeHeldAtNotice = false;
    int notices = 0;
    // Registered under `this`, so removeObserver(this) drops it before the captured locals go out
    // of scope.
    app.sim.local.observe(OVUI_DeviceDisconnect_Hide_Noti, this, [&](const Notification &) {
        ++notices;
        storeHeldAtNotice = app.delegate->storeForKey(key) != nullptr;
    });
    app.announce({ { key, false } });
    app.sim.local.removeObserver(this);
    QCOMPARE(notices, 1);
    QVERIFY(storeHeldAtNotice);
    // The notice reaches this process's observers and is posted on the bus once as well.
    QCOMPARE(app.postedNames().count(OVUI_DeviceDisconnect_Hide_Noti), 1);
}

void TestAppDelegate::repeatedYesKeepsStore()
{
    Settings app;
    const QString key = keyOf(Model::TevraM);
    app.startWith({ key });
    store::OVPublicObject *object = app.delegate->storeForKey(key);
    QPointer<settings::PageViewCtrl> page = app.delegate->pageForKey(settings::kTabPen, key);
    // Past the save the new store makes of its defaults, so the write count starts after it.
    app.sim.runLoop.advance(3.5); // the defaults' own save
    const int writes = app.sim.files.writeCount();
    object->updateConfiguration(OVCFGPenKey, OVCFGPenKeyUp, qint64(6));
    app.posted.clear();

    // The answer to a later request names the device again.
    app.announce({ { key, true } });
    QCOMPARE(app.delegate->storeForKey(key), object);
    QCOMPARE(app.delegate->pageForKey(settings::kTabPen, key), page.data());
    QCOMPARE(app.items().size(), 1);
    QVERIFY(app.postedKeys().isEmpty());
    // Exactly one more write: the pending change is saved once, and nothing else of the store is
    // rewritten.
    app.sim.runLoop.advance(3.1);
    QCOMPARE(app.sim.files.writeCount(), writes + 1);
    QCOMPARE(object->queryConfiguration(OVCFGPenKey, OVCFGPenKeyUp), QVariant(qint64(6)));
}

void TestAppDelegate::parkedDuringModalRun()
{
    Settings app;
    const QString key = keyOf(Model::TevraM);
    app.startWith({ key, keyOf(Model::TevraS) });
    app.sim.runLoop.advance(1.5);
    QPointer<settings::PageViewCtrl> page = app.delegate->pageForKey(settings::kTabPen, key);
    QPointer<QWidget> view = page->view();

    {
        // A modal run of the device's page is spinning when it goes.
        const settings::ModalRuns::Scope modal(&app.delegate->modalRuns());
        app.announce({ { key, false } });
        // A full second passes in the run, and the page stays parked.
        app.sim.runLoop.advance(1);
        QVERIFY(!app.delegate->storeForKey(key));
        QCOMPARE(app.delegate->parkedCount(), 1);
        QVERIFY(page);
        QVERIFY(view);
    }
    // Deleted on a top-level turn once the run has ended.
    QVERIFY(page);
    app.sim.runLoop.drain();
    QCOMPARE(app.delegate->parkedCount(), 0);
    QVERIFY(!page);
    QVERIFY(!view);
}

void TestAppDelegate::driverDisappears()
{
    Settings app;
    app.startWith({ keyOf(Model::TevraM), keyOf(Model::TevraS) });
    app.sim.runLoop.advance(1.5);
    app.posted.clear();

    // The workspace reports the driver gone, and the drain delivers that to the application.
    app.sim.workspace.setRunning(kDriverId, 0);
    app.sim.runLoop.drain();
    QVERIFY(app.delegate->deviceKeys().isEmpty());
    QVERIFY(app.items().isEmpty());
    QVERIFY(app.noDeviceShown());
    QCOMPARE(app.tabs()->indexOfSelectedTabViewItem(), int(settings::kTabAbout));
    // The application stays open without its driver.
    QVERIFY(!app.sim.runLoop.quitRequested());
    // Only the hide notice of the device that was shown goes out.
    // Each device goes as if unplugged: hide notices only (the selection
    // moves to the next device before it goes too), no key for the driver.
    QVERIFY(!app.posted.isEmpty());
    // Every post is a hide notice, so no current-device notice goes to a driver that is gone.
    QCOMPARE(app.postedNames().count(OVUI_DeviceDisconnect_Hide_Noti), app.posted.size());

    // A driver started again is watched again.
    app.sim.workspace.setRunning(kDriverId, 1);
    app.announce({ { keyOf(Model::TevraM), true } });
    QCOMPARE(app.delegate->deviceKeys().size(), 1);
    app.sim.workspace.setRunning(kDriverId, 0);
    app.sim.runLoop.drain();
    QVERIFY(app.delegate->deviceKeys().isEmpty());
}

void TestAppDelegate::exportSettings_data()
{
    QTest::addColumn<QString>("typed"); // empty: the panel is cancelled
    QTest::addColumn<bool>("device");
    QTest::addColumn<bool>("writeFails");
    QTest::addColumn<QString>("written"); // file name, empty: none
    QTest::addColumn<bool>("alert");

    // A plain name gets the extension; a failing write leaves no file and shows an alert; a
    // cancelled panel writes nothing; with no device the panel still shows and nothing is written.
    QTest::newRow("plain name") << "mine" << true << false << "mine.ovcfg" << false;
    // The panel appended the extension (or the user typed it): kept as it is.
    QTest::newRow("name with the extension") << "mine.ovcfg" << true << false << "mine.ovcfg" << false;
    QTest::newRow("write fails") << "mine" << true << true << "" << true;
    QTest::newRow("cancelled") << "" << true << false << "" << false;
    QTest::newRow("no device") << "mine" << false << false << "" << false;
}

void TestAppDelegate::exportSettings()
{
    QFETCH(QString, typed);
    QFETCH(bool, device);
    QFETCH(bool, writeFails);
    QFETCH(QString, written);
    QFETCH(bool, alert);

    QTemporaryDir folder;
    Settings app;
    app.startWith(device ? QStringList { keyOf(Model::TevraM) } : QStringList());
    // A null answer makes the panel cancel.
    app.sim.filePanels.queueAnswer(typed.isEmpty() ? std::nullopt : std::optional(folder.filePath(typed)));
    if (writeFails) {
        // Every write of the simulated files fails with this message, and the warning naming it is
        // expected.
        app.sim.files.setFailure(QStringLiteral("disk full"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot write .*disk full")));
    }
    AlertCatcher catcher;
    app.delegate->mainWindow().clickExport();
    // Exactly one panel, also in the cancel, failure and no-device rows.
    QCOMPARE(app.sim.filePanels.shownCount(), 1);

    // The folder holds the written file or nothing.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), written.isEmpty() ? QStringList() : QStringList { written });
    QCOMPARE(catcher.seen.size(), alert ? 1 : 0);
    if (alert)
        QCOMPARE(catcher.seen.first().text, app.sim.strings.text(QStringLiteral("OVS_AT_EX")));
}

void TestAppDelegate::exportReplacesOnlyWhatThePanelAsked_data()
{
    QTest::addColumn<QStringList>("answers"); // of the panels in turn; empty: cancelled
    QTest::addColumn<QString>("existing"); // a file there before
    QTest::addColumn<QString>("asked"); // the file the application asks about; empty: none
    QTest::addColumn<bool>("replace"); // the answer to that question
    QTest::addColumn<QString>("exported"); // the file that gets the export; empty: none
    QTest::addColumn<QString>("suggested"); // the second panel's name; empty: no second panel

    // The panel's own question was about the name it answered.
    QTest::newRow("replace the name the panel answered")
        << QStringList { "mine.ovcfg" } << "mine.ovcfg" << "" << false << "mine.ovcfg" << "";
    QTest::newRow("another suffix, nothing of the full name")
        << QStringList { "mine.v2" } << "" << "" << false << "mine.v2.ovcfg" << "";
    // The panel asked about "mine.v2" at most: the application asks about
    // the full name, and without a yes the panel comes back with it.
    QTest::newRow("another suffix over an export, replaced")
        << QStringList { "mine.v2" } << "mine.v2.ovcfg" << "mine.v2.ovcfg" << true << "mine.v2.ovcfg" << "";
    QTest::newRow("another suffix over an export, kept, cancelled")
        << QStringList { "mine.v2", "" } << "mine.v2.ovcfg" << "mine.v2.ovcfg" << false << ""
        << "mine.v2.ovcfg";
    QTest::newRow("another suffix over an export, kept, another name")
        << QStringList { "mine.v2", "yours.ovcfg" } << "mine.v2.ovcfg" << "mine.v2.ovcfg" << false
        << "yours.ovcfg" << "mine.v2.ovcfg";
    // The extension in any case is the extension.
    QTest::newRow("the extension in capitals")
        << QStringList { "MINE.OVCFG" } << "MINE.OVCFG" << "" << false << "MINE.OVCFG" << "";
    QTest::newRow("the extension in mixed case, nothing there")
        << QStringList { "mine.OvCfg" } << "" << "" << false << "mine.OvCfg" << "";
}

void TestAppDelegate::exportReplacesOnlyWhatThePanelAsked()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, existing);
    QFETCH(QString, asked);
    QFETCH(bool, replace);
    QFETCH(QString, exported);
    QFETCH(QString, suggested);

    QTemporaryDir folder;
    // The content marks the files that an export has not replaced.
    const QByteArray old("not replaced");
    if (!existing.isEmpty()) {
        QFile file(folder.filePath(existing));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    Settings app;
    app.startWith({ keyOf(Model::TevraM) });
    // Each panel takes the next queued answer in turn, so a second panel needs a second answer.
    for (const QString &answer : answers)
        app.sim.filePanels.queueAnswer(answer.isEmpty() ? std::nullopt : std::optional(folder.filePath(answer)));
    AlertCatcher catcher;
    // The catcher answers the replace question: Cancel unless the row replaces.
    catcher.answerCancel = !replace;
    app.delegate->mainWindow().clickExport();

    const QList<platform::FilePanelOptions> &shown = app.sim.filePanels.shown();
    // A second panel comes only when the user keeps the file the application asked about.
    QCOMPARE(shown.size(), suggested.isEmpty() ? 1 : 2);
    // The first panel lets only files with the settings extension be chosen.
    QCOMPARE(shown.first().allowedSuffixes, QStringList { QStringLiteral("ovcfg") });
    if (!suggested.isEmpty()) {
        // The second panel suggests the asked name in the folder of the first answer.
        QCOMPARE(shown.last().fileName, suggested);
        QCOMPARE(QDir(shown.last().directory), QDir(folder.path()));
    }
    QCOMPARE(catcher.seen.size(), asked.isEmpty() ? 0 : 1);
    if (!asked.isEmpty()) {
        QVERIFY(catcher.seen.first().question);
        // The question names the full name with the extension added, not what the panel answered.
        QCOMPARE(catcher.seen.first().text,
            platform::formatText(app.sim.strings.text(QStringLiteral("OVS_AT_RP")), { asked }));
    }
    // Expected files are the existing and the exported one, empty names and a duplicate dropped,
    // then sorted; in the first row, existing and exported are both "mine.ovcfg", so the folder
    // must hold that one file.
    QStringList files { existing, exported };
    files.removeAll(QString());
    files.removeDuplicates();
    files.sort();
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), files);
    for (const QString &name : files) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Only the exported file lost the old content; with "another name", mine.v2.ovcfg keeps it
        // and yours.ovcfg holds the export.
        QCOMPARE(file.readAll() == old, name != exported);
    }
}

void TestAppDelegate::importSettings()
{
    QTemporaryDir folder;
    Settings app;
    const QString key = keyOf(Model::TevraM);
    app.startWith({ key });
    store::OVPublicObject *object = app.delegate->storeForKey(key);
    // Saves 8 to the file, then sets 2 in the store, so reading 8 back shows that the import took
    // the file's value.
    object->updateConfiguration(OVCFGPenKey, OVCFGPenKeyUp, qint64(8));
    const QString path = folder.filePath(QStringLiteral("my settings.ovcfg"));
    QVERIFY(object->saveConfiguration(path, true));
    object->updateConfiguration(OVCFGPenKey, OVCFGPenKeyUp, qint64(2));
    app.posted.clear();

    // A panel may answer a file address with escapes.
    app.sim.filePanels.queueAnswer(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    app.delegate->mainWindow().clickImport();
    QCOMPARE(object->queryConfiguration(OVCFGPenKey, OVCFGPenKeyUp), QVariant(qint64(8)));
    // One post, the import notice, maps the device key to a plain path: the panel's %20 in the
    // address comes back as the space in "my settings.ovcfg".
    QCOMPARE(app.postedNames(), QStringList { OVCFGIDNotification });
    QCOMPARE(app.posted.first().userInfo.value(key), QVariant(path));
}

void TestAppDelegate::panelsStartInDocuments_data()
{
    QTest::addColumn<QString>("userDirs"); // the desktop's user-dirs.dirs; empty: none
    QTest::addColumn<QStringList>("folders"); // made in the home folder
    QTest::addColumn<QString>("start"); // in the home folder; empty: the home folder itself

    // A documents folder named in user-dirs but missing falls back to the home folder, even when
    // Documents is there; Documents is used only when no user folders are given.
    QTest::newRow("documents of the user folders")
        << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n" << QStringList { "Papers", "Documents" } << "Papers";
    QTest::newRow("documents of the user folders, not there")
        << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n" << QStringList { "Documents" } << "";
    QTest::newRow("no user folders, Documents there") << "" << QStringList { "Documents" } << "Documents";
    QTest::newRow("no user folders, no Documents") << "" << QStringList() << "";
}

void TestAppDelegate::panelsStartInDocuments()
{
    QFETCH(QString, userDirs);
    QFETCH(QStringList, folders);
    QFETCH(QString, start);

    QTemporaryDir home;
    QTemporaryDir config;
    for (const QString &folder : folders)
        QVERIFY(QDir(home.path()).mkdir(folder));
    if (!userDirs.isEmpty()) {
        QFile dirs(config.filePath(QStringLiteral("user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write(userDirs.toUtf8());
    }
    // The test's home and configuration folders are swapped in, and the guard puts the old values
    // back on any return, failed checks included.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    });

    Settings app;
    app.startWith({ keyOf(Model::TevraM) });
    // Both panels are opened once each, and both must start in the same folder.
    app.delegate->mainWindow().clickExport();
    app.delegate->mainWindow().clickImport();

    const QList<platform::FilePanelOptions> &shown = app.sim.filePanels.shown();
    QCOMPARE(shown.size(), 2);
    // An empty start means the home folder itself.
    const QString expected = start.isEmpty() ? home.path() : home.filePath(start);
    for (const platform::FilePanelOptions &panel : shown) {
        QCOMPARE(panel.directory, expected);
        // No name to start with: a folder's name is no file name.
        QCOMPARE(panel.fileName, QString());
    }
}

void TestAppDelegate::quitAndStop()
{
    Settings app;
    const QString key = keyOf(Model::TevraM);
    app.startWith({ key });
    app.delegate->storeForKey(key)->updateConfiguration(OVCFGPenKey, OVCFGPenKeyUp, qint64(3));
    const QString ownFile = app.delegate->storeForKey(key)->cfgFilePath();
    app.posted.clear();

    // The driver's quit notice only asks the loop to quit.
    app.bus.inject(Notification { QString(OVCFGQuitDNotification), QString(), {} });
    app.sim.runLoop.drain();
    QVERIFY(app.sim.runLoop.quitRequested());

    // The stop steps: the pending save is written at once, nothing is sent.
    QVERIFY(!QFile::exists(ownFile));
    // The test runs the termination step itself, and the pending save is written during it.
    app.delegate->applicationWillTerminate();
    QVERIFY(QFile::exists(ownFile));
    QVERIFY(app.delegate->deviceKeys().isEmpty());
    app.sim.runLoop.drain();
    QVERIFY(app.posted.isEmpty());
    // Later notices find nobody listening.
    expectBandLogs(0);
    app.announce({ { keyOf(Model::TevraS), true } });
    QVERIFY(app.delegate->deviceKeys().isEmpty());
}

void TestAppDelegate::showFromDriver_data()
{
    QTest::addColumn<bool>("minimized");

    QTest::newRow("behind another window") << false;
    QTest::newRow("minimized") << true;
}

void TestAppDelegate::showFromDriver()
{
    QFETCH(bool, minimized);

    Settings app;
    app.start();
    QWidget *window = app.delegate->window();
    // Another window is made active first, so the show notice has to bring this one forward.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    if (minimized)
        window->showMinimized();
    app.posted.clear();

    // An express key asked the driver for the settings window while this
    // application runs.
    app.bus.inject(Notification { QString(OVCFGShowDNotification), QString(), {} });
    app.sim.runLoop.drain();
    // Active again, and restored in the minimized row.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(!window->isMinimized());
    QVERIFY(window->isVisible());
    QVERIFY(app.noDeviceShown());
    // Showing the window sends nothing to the driver and does not end the application.
    QVERIFY(app.posted.isEmpty());
    QVERIFY(!app.sim.runLoop.quitRequested());
}

void TestAppDelegate::renderNoDeviceView()
{
    Settings app;
    app.start();
    QWidget *window = app.delegate->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(app.noDeviceShown());
    // The text sits in the middle of the view, whatever the window's size.
    auto *text = app.delegate->cttView()->findChild<QLabel *>();
    const QPoint middle = app.delegate->cttView()->rect().center();
    // Two pixels of slack allow for rounding when a size is odd.
    QVERIFY((text->geometry().center() - middle).manhattanLength() <= 2);
    // The label is wider than its text, so the text is not cut off.
    QVERIFY(text->width() > text->fontMetrics().horizontalAdvance(text->text()));

    const QImage image = window->grab().toImage();
    QVERIFY(!image.isNull());
    // The picture goes under OV_BUILD_DIR, or the temporary folder, for a person to look at.
    const QString folder = qEnvironmentVariable("OV_BUILD_DIR", QDir::tempPath()) + QLatin1String("/renders");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(folder + QLatin1String("/settings-no-device.png")));
}

void TestAppDelegate::commandsWithoutDevice_data()
{
    QTest::addColumn<QString>("text"); // the button's text key
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("terminated");
    QTest::addColumn<bool>("quits");

    // The guide opened without a device is the English file in the installed resources.
    const QString guide
        = QLatin1String(platform::kSettingInstallPath) + QLatin1String("/Contents/Resources/MacOS_Setup_En.pdf");
    QTest::newRow("setup guide") << "OVS_MW_SG" << QStringList { guide } << QStringList() << false;
    // Quitting the driver ends it through the workspace and ends the application as well; the
    // plain quit ends only the application.
    QTest::newRow("quit driver") << "OVS_MW_QD" << QStringList() << QStringList { kDriverId } << true;
    QTest::newRow("quit") << "OVS_MW_QT" << QStringList() << QStringList() << true;
}

// The first start without a tablet, or after the driver went: the window's
// commands are still there, with a name for assistive technologies, and work
// from the keyboard.
void TestAppDelegate::commandsWithoutDevice()
{
    QFETCH(QString, text);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, terminated);
    QFETCH(bool, quits);

    Settings app;
    app.start();
    app.posted.clear();
    QVERIFY(app.noDeviceShown());
    QWidget *window = app.delegate->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QPushButton *button = nullptr;
    // Buttons are matched by their text from the string table; if several match, the last one is
    // used.
    for (QPushButton *candidate : app.delegate->cttView()->findChildren<QPushButton *>()) {
        if (candidate->text() == app.sim.strings.text(text))
            button = candidate;
    }
    QVERIFY(button);
    QVERIFY(!button->text().isEmpty());
    QVERIFY(button->isVisibleTo(window));
    QVERIFY(button->isEnabled());
    // Reachable with Tab, so keyboard users can get to it.
    QVERIFY(button->focusPolicy() & Qt::TabFocus);
    // Assistive technologies see a button named by its text, with a press action.
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(button);
    QVERIFY(node);
    QCOMPARE(node->role(), QAccessible::Button);
    QCOMPARE(node->text(QAccessible::Name), button->text());
    QVERIFY(node->actionInterface()
        && node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The forwarders still have no device to answer for.
    QVERIFY(!app.delegate->mainWindow().queryConfiguration(OVCFGPenKey, OVCFGDegree).isValid());

    button->setFocus();
    // Space on the focused button presses it, as a keyboard user would.
    QTest::keyClick(button, Qt::Key_Space);
    app.sim.runLoop.drain();
    QCOMPARE(app.sim.workspace.opened(), opened);
    QCOMPARE(app.sim.workspace.terminated(), terminated);
    QCOMPARE(app.sim.runLoop.quitRequested(), quits);
    // None of the commands posts on the bus.
    QVERIFY(app.posted.isEmpty());
}

void TestAppDelegate::setupGuideThatCannotOpen_data()
{
    QTest::addColumn<bool>("device");
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("file"); // the guide's file in the resources
    QTest::addColumn<bool>("late"); // the desktop's handler fails after it was asked

    QTest::newRow("no device, English") << false << QStringList { "en" } << "MacOS_Setup_En.pdf" << false;
    QTest::newRow("a device, Chinese") << true << QStringList { "zh-Hans-CN" } << "MacOS_Setup_CN.pdf" << false;
    QTest::newRow("no device, handler fails late")
        << false << QStringList { "en" } << "MacOS_Setup_En.pdf" << true;
    QTest::newRow("a device, Chinese, handler fails late")
        << true << QStringList { "zh-Hans-CN" } << "MacOS_Setup_CN.pdf" << true;
}

// No application opens the guide (no PDF viewer): the application's alert
// says so and names the file, where the user finds it. A desktop's opener
// often learns that only after it was started, and says so then.
void TestAppDelegate::setupGuideThatCannotOpen()
{
    QFETCH(bool, device);
    QFETCH(QStringList, languages);
    QFETCH(QString, file);
    QFETCH(bool, late);

    Settings app;
    // Set before the start, so the guide's file is chosen by these languages.
    app.sim.defaults.setPreferredLanguages(languages);
    if (device)
        app.startWith({ keyOf(Model::TevraM) });
    else
        app.start();
    AlertCatcher catcher;
    // With the default outcome the guide opens and no alert comes.
    app.delegate->mainWindow().clickNavigation();
    app.sim.runLoop.drain();
    QCOMPARE(app.sim.workspace.opened().size(), 1);
    QCOMPARE(catcher.seen.size(), 0);
    using Outcome = platform::sim::SimWorkspace::OpenOutcome;
    // From here on the next open either has no handler, or fails only when the failures are
    // reported.
    app.sim.workspace.setOpenOutcome(late ? Outcome::FailsLater : Outcome::NoHandler);
    QDir renders(qEnvironmentVariable("OV_BUILD_DIR", QDir::currentPath()));
    renders.mkpath(QStringLiteral("renders"));
    // The picture is named after the data row, spaces as dashes and commas dropped: "a device,
    // Chinese" gives setup-guide-alert-a-device-Chinese.png.
    catcher.renderTo = renders.filePath(QStringLiteral("renders/setup-guide-alert-%1.png").arg(QTest::currentDataTag()).replace(u' ', u'-').remove(u','));
    app.delegate->mainWindow().clickNavigation();
    app.sim.runLoop.drain();
    QCOMPARE(app.sim.workspace.opened().size(), 2);
    // A late failure shows nothing until the workspace reports it; the alert comes on the drain
    // after that.
    if (late) {
        QCOMPARE(catcher.seen.size(), 0);
        QVERIFY(app.sim.workspace.reportOpenFailures());
        app.sim.runLoop.drain();
    }
    QCOMPARE(catcher.seen.size(), 1);
    // The alert names the guide's path in the resource folder, and that file exists.
    const QString path = QDir(platform::resourceFolder()).filePath(file);
    QVERIFY(QFile::exists(path));
    QCOMPARE(catcher.seen.first().text,
        platform::formatText(app.sim.strings.text(QStringLiteral("OVS_AT_SG")), { path }));
    QVERIFY2(catcher.seen.first().text.contains(path), qPrintable(catcher.seen.first().text));

    // The application gone before its opener answers: nothing is told, and
    // nothing of it is touched.
    if (late) {
        // A third open is pending when the delegate is destroyed; reportOpenFailures still has it
        // to report, yet no alert is added.
        app.delegate->mainWindow().clickNavigation();
        app.delegate.reset();
        QVERIFY(app.sim.workspace.reportOpenFailures());
        QCOMPARE(catcher.seen.size(), 1);
    }
}

QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
