/*
 * Drives the driver's manager through a simulated platform, with no real devices or bus. Each test
 * builds a Driver, which wires a simulated bus, platform and application delegate and records
 * every bus post and termination reason. The test then launches it and drains the run loop before
 * plugging simulated HID interfaces or injecting notifications. Checks compare what the manager
 * holds (services per device key, bound interface slots, current key, kept firmware path, modifier
 * state) with what was posted, shown as alerts, written to files or opened. Work is queued on the
 * simulated run loop, so steps that must take effect are followed by drain or advance. Checks made
 * before draining show what happens synchronously.
 */
#include <QRegularExpression>
#include <QTest>

#include "driver/appdelegate.h"
#include "driver/ovmanager.h"
#include "driver/ovservice.h"
#include "platform/eventposter.h"
#include "platform/sim/simplatform.h"
#include "store/ovmodels.h"
#include "store/ovpublicdefine.h"
#include "store/ovpublicobject.h"

using namespace platform;
using namespace platform::sim;
using store::Model;

// Registers Model with the meta-type system so that it can be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(Model)

namespace {

// Guide expected when the first preferred language is any Chinese form: the rows for zh-CN, zh_TW
// (underscore form) and zh-Hant-HK all open it.
const QString kGuideCN = QStringLiteral(
    "/Applications/OrvaneTablet/OrvaneTabletSetting.app/Contents/Resources/MacOS_Setup_CN.pdf");
// Guide expected when the first preferred language is not Chinese, even with Chinese later in the
// list, and when the list is empty.
const QString kGuideEn = QStringLiteral(
    "/Applications/OrvaneTablet/OrvaneTabletSetting.app/Contents/Resources/MacOS_Setup_En.pdf");

// One entry of a device-usage-pairs list; the binding rules read its usage page, while its usage
// defaults to 1.
QVariantMap pair(qint64 page, qint64 usage = 1)
{
    return QVariantMap { { QLatin1String(kHidDeviceUsagePage), page },
        { QLatin1String(kHidDeviceUsage), usage } };
}

// One HID interface of a model. pairs: an invalid QVariant leaves the
// property out.
QVariantMap iface(
    Model model, qint64 page, const QVariant &pairs = QVariant(), const QString &product = QString())
{
    // Vendor and product IDs come from the model's row, so the manager maps the interface to that
    // model's device key.
    const store::ModelRow &row = store::rowFor(model);
    QVariantMap props { { QLatin1String(kHidVendorID), row.vendorId },
        { QLatin1String(kHidProductID), row.productId }, { QLatin1String(kHidPrimaryUsagePage), page },
        { QLatin1String(kHidPrimaryUsage), 1 } };
    // An invalid QVariant leaves the key out entirely, unlike an empty list; the binding rows show
    // that both are handled the same for a 0xFF0C page.
    if (pairs.isValid())
        props.insert(QLatin1String(kHidDeviceUsagePairs), pairs);
    // A null product leaves the property out, so the driver falls back to its per-model names, as
    // the plug-line rows check.
    if (!product.isNull())
        props.insert(QLatin1String(kHidProduct), product);
    return props;
}

// The key that setOpenResult uses to script what opening a HID manager for that model's IDs
// returns.
VendorProduct vendorProduct(Model model)
{
    const store::ModelRow &row = store::rowFor(model);
    return VendorProduct { row.vendorId, row.productId };
}

// One simulated driver process with what it posts on the bus.
struct Driver
{
    // Members are built in declaration order: sim takes bus and delegate takes sim.platform(), so
    // moving bus or sim below their users would hand over unbuilt objects.
    SimBus bus;
    // Registered under the driver's bundle id; secondCopy scripts how many processes run under
    // that same id.
    SimPlatform sim { bus, QLatin1String(kDriverBundleId) };
    driver::AppDelegate delegate { sim.platform() };
    // Every notification the driver posts, in order, as captured by the post hook.
    QList<Notification> posts;
    // Reasons handed to the termination handler; the termination test shows that a second request
    // adds none.
    QStringList exits;

    // The hooks are set before start so that posts and exits made during launch are captured, as
    // openResults needs for the quit notice.
    Driver()
    {
        bus.setPostHook([this](const SimDistributedCenter &, const Notification &n) { posts << n; });
        delegate.setTerminationHandler([this](const QString &reason) { exits << reason; });
    }
    // Launch, then the delegate's and the manager's turns.
    void start()
    {
        // Launch only queues part of the work; the drain runs the delegate's and manager's queued
        // turns before a test looks at state.
        delegate.applicationDidFinishLaunching();
        sim.runLoop.drain();
    }
    // Each response's userInfo maps device keys to a connected flag; with no device the driver
    // still answers, with one empty map.
    QList<QVariantMap> responses() const
    {
        QList<QVariantMap> list;
        for (const Notification &n : posts) {
            if (n.name == store::OVCFGResponseDNotification)
                list << n.userInfo;
        }
        return list;
    }
    // Used where a notification other than the response must be counted, such as the quit notice.
    int postsNamed(const QString &name) const
    {
        int count = 0;
        for (const Notification &n : posts)
            count += n.name == name ? 1 : 0;
        return count;
    }
    // Dereferences without a check; secondCopy compares delegate.manager() with null instead,
    // because a second copy never makes a manager.
    driver::OVManager &manager() { return *delegate.manager(); }
};

} // namespace

class TestManager : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and before each data row, so the warning rule holds for every
    // case.
    void init();

    void plugAndUnplug();
    void requestWithoutDevice();
    void binding_data();
    void binding();
    void plugLines_data();
    void plugLines();
    void currentDevice();
    void firmwarePathKeptAcrossRemoval();
    void reconnectReadsNewestStore();
    void secondDeviceOfSameModel();
    void openResults_data();
    void openResults();
    void fatalAlertOnSecondManager();
    void fatalAlertWhileDeviceWorkWaits();
    void tapFailure_data();
    void tapFailure();
    void secondCopy_data();
    void secondCopy();
    void modifierTracking_data();
    void modifierTracking();
    void diagnosticsRequest();
    void termination();
    void terminationBehindHeldBackWork();
};

void TestManager::init()
{
    // Matches any text, so any warning not declared beforehand with QTest::ignoreMessage fails the
    // test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

// Follows one device through two interfaces: a service appears with the first, an announcement
// with the second, and the unplug of the bound interface ends both.
void TestManager::plugAndUnplug()
{
    Driver d;
    d.start();
    const QString key = store::devKeyFor(Model::TevraM);

    // The generic-desktop interface comes first: service and store, no notice.
    d.sim.hid.connect("mouse", iface(Model::TevraM, 0x01, QVariantList { pair(0x01, 2) }, "Tevra M"));
    // Binding is queued, so the service exists only after the drain.
    d.sim.runLoop.drain();
    driver::OVService *service = d.manager().service(key);
    QVERIFY(service);
    QVERIFY(service->configMan());
    // The store is loaded as soon as the service exists, even for an interface that binds no slot.
    QVERIFY(service->configMan()->configurationList().has_value());
    QCOMPARE(service->pName(), QStringLiteral("Tevra M"));
    // This model's generic-desktop interface with a report pair binds nothing, so nothing is
    // announced yet.
    QVERIFY(d.responses().isEmpty());

    // The usage-pairs line is expected before the plug line; its DeviceUsagePage of 65290 is the
    // 0xFF0A page written in decimal.
    QTest::ignoreMessage(QtInfoMsg, "UsagePairs:({DeviceUsage = 1; DeviceUsagePage = 65290;})");
    QTest::ignoreMessage(QtInfoMsg, "plug in: Tevra M");
    d.sim.hid.connect("vendor", iface(Model::TevraM, 0xFF0A, QVariantList { pair(0xFF0A) }, "Tevra M"));
    d.sim.runLoop.drain();
    QCOMPARE(d.responses(), (QList<QVariantMap> { { { key, true } } }));
    // Services are kept per device key, not per interface, so the second interface joins the
    // existing service.
    QCOMPARE(d.manager().service(key), service); // the same service

    // A request is answered with the current state, giving a second response with the same
    // content.
    d.bus.inject(Notification { store::OVCFGRequestDNotification, {}, {} });
    d.sim.runLoop.drain();
    QCOMPARE(d.responses().last(), (QVariantMap { { key, true } }));

    // A change not yet saved: the removal writes it at once.
    service->configMan()->updateConfiguration(store::OVCFGPenKey, store::OVCFGPressure, false);
    // Taken after an unsaved change, so an immediate save shows up as exactly one more write.
    const int writesBefore = d.sim.files.writeCount();

    // Not the interface the service holds: nothing happens.
    d.sim.hid.remove("mouse");
    d.sim.runLoop.drain();
    QCOMPARE(d.responses().size(), 2);
    QCOMPARE(d.manager().service(key), service);
    QCOMPARE(d.sim.files.writeCount(), writesBefore);

    QTest::ignoreMessage(QtInfoMsg, "unplug: Tevra M");
    d.sim.hid.remove("vendor");
    // Checked before draining: the removal saves the pending change synchronously.
    QCOMPARE(d.sim.files.writeCount(), writesBefore + 1);
    d.sim.runLoop.drain();
    QCOMPARE(d.responses().last(), (QVariantMap { { key, false } }));
    QVERIFY(!d.manager().service(key));
    QVERIFY(d.manager().services().empty());

    // The save that was pending is gone with the store.
    d.sim.runLoop.advance(5);
    QCOMPARE(d.sim.files.writeCount(), writesBefore + 1);
}

// Even with no device, a request gets one response whose map is empty; a test for no response at
// all would fail here.
void TestManager::requestWithoutDevice()
{
    Driver d;
    d.start();
    d.bus.inject(Notification { store::OVCFGRequestDNotification, {}, {} });
    d.sim.runLoop.drain();
    QCOMPARE(d.responses(), QList<QVariantMap> { QVariantMap() });
}

// Each slot flag says the plugged interface became the service's reference for that usage page;
// firmwareUpdate says the service took it as the boot program.
void TestManager::binding_data()
{
    QTest::addColumn<Model>("model");
    QTest::addColumn<qint64>("page");
    QTest::addColumn<QVariant>("pairs");
    QTest::addColumn<bool>("slot0A");
    QTest::addColumn<bool>("slot0B");
    QTest::addColumn<bool>("slot0C");
    QTest::addColumn<bool>("firmwareUpdate");

    // Invalid, so iface leaves the pairs property out.
    const QVariant none;
    const QVariant reportPair = QVariantList { pair(0xFF0A) };

    // A digitizer-page interface binds nothing, even with a report pair.
    QTest::newRow("digitizer") << Model::TevraM << qint64(0x0D) << reportPair << false << false << false
                               << false;
    // These three models bind their generic-desktop interface as the report slot without pairs;
    // the two rows after them bind nothing even with a report pair.
    QTest::newRow("generic desktop: Sorvi10")
        << Model::Sorvi10 << qint64(0x01) << none << true << false << false << false;
    QTest::newRow("generic desktop: Sorvi 13/16")
        << Model::Sorvi1316 << qint64(0x01) << none << true << false << false << false;
    QTest::newRow("generic desktop: Sorvi 22")
        << Model::Sorvi22 << qint64(0x01) << none << true << false << false << false;
    QTest::newRow("generic desktop: Sorvi12 Pro")
        << Model::Sorvi12Pro << qint64(0x01) << reportPair << false << false << false << false;
    QTest::newRow("generic desktop: Tevra M")
        << Model::TevraM << qint64(0x01) << reportPair << false << false << false << false;
    // The page test comes before the pairs: a report pair does not count here.
    QTest::newRow("below 0xFF01") << Model::TevraM << qint64(0xFF00) << reportPair << false << false << false
                                  << false;
    // Page 0xFF07 binds the report slot for this model by itself; for another model the pairs
    // decide, and without them nothing binds.
    QTest::newRow("0xFF07: M517 V1") << Model::M517V1 << qint64(0xFF07) << none << true << false << false
                                     << false;
    QTest::newRow("0xFF07: another model goes on to the pairs")
        << Model::TevraM << qint64(0xFF07) << reportPair << true << false << false << false;
    QTest::newRow("0xFF07: another model without pairs")
        << Model::TevraM << qint64(0xFF07) << none << false << false << false << false;
    // All three slots bind, but binding checks the 0xFF0B and 0xFF0C refs only when the report
    // slot did not bind, so here only the first flag is checked.
    QTest::newRow("pairs bind three slots")
        << Model::TevraM << qint64(0xFF0A)
        << QVariant(QVariantList { pair(0xFF0A), pair(0xFF0B), pair(0xFF0C) }) << true << true << true
        << false;
    // A single 0xFF0B pair on a 0xFF0A interface binds 0xFF0B only.
    QTest::newRow("pairs decide, not the page")
        << Model::TevraM << qint64(0xFF0A) << QVariant(QVariantList { pair(0xFF0B) }) << false << true
        << false << false;
    // A 0xFF0C pair marks a boot program only when the interface's own page is also 0xFF0C; on
    // 0xFF0B it binds the application's slot.
    QTest::newRow("0xFF0C pair on a 0xFF0C interface: boot program")
        << Model::TevraM << qint64(0xFF0C) << QVariant(QVariantList { pair(0xFF0C) }) << false << false
        << true << true;
    QTest::newRow("0xFF0C pair on another page: application")
        << Model::TevraM << qint64(0xFF0B) << QVariant(QVariantList { pair(0xFF0C) }) << false << false
        << true << false;
    QTest::newRow("unknown pair page")
        << Model::TevraM << qint64(0xFF0A) << QVariant(QVariantList { pair(0xFF0D) }) << false << false
        << false << false;
    // With no pairs, or an empty list, the primary page decides: 0xFF0C is the boot program and
    // 0xFF0A/0xFF0B bind their own slots.
    QTest::newRow("no pairs: 0xFF0C is the boot program")
        << Model::TevraM << qint64(0xFF0C) << none << false << false << true << true;
    QTest::newRow("empty pairs: 0xFF0C is the boot program")
        << Model::TevraM << qint64(0xFF0C) << QVariant(QVariantList {}) << false << false << true << true;
    QTest::newRow("no pairs: 0xFF0B")
        << Model::TevraM << qint64(0xFF0B) << none << false << true << false << false;
    QTest::newRow("no pairs: 0xFF0A")
        << Model::TevraM << qint64(0xFF0A) << none << true << false << false << false;
    QTest::newRow("no pairs: other vendor page")
        << Model::TevraM << qint64(0xFF0D) << none << false << false << false << false;
}

// Plugs one interface per row and compares the resulting slots, announcement, input callback and
// firmware-update flag with the row.
void TestManager::binding()
{
    QFETCH(Model, model);
    QFETCH(qint64, page);
    QFETCH(QVariant, pairs);
    QFETCH(bool, slot0A);
    QFETCH(bool, slot0B);
    QFETCH(bool, slot0C);
    QFETCH(bool, firmwareUpdate);

    Driver d;
    d.start();
    SimHidDevice *device = d.sim.hid.connect("i", iface(model, page, pairs, "Product"));
    d.sim.runLoop.drain();
    const QString key = store::devKeyFor(model);
    driver::OVService *service = d.manager().service(key);
    // A service is made for the model's key whatever the page, even when nothing binds.
    QVERIFY(service); // whatever the page

    // Only the report interface is announced.
    const QList<QVariantMap> announced
        = slot0A ? QList<QVariantMap> { QVariantMap { { key, true } } } : QList<QVariantMap>();
    QCOMPARE(d.responses(), announced);
    // The ref is compared by pointer with the simulated device that connect returned.
    QCOMPARE(service->deviceRefForPup(0xFF0A) == device, slot0A);
    if (!slot0A) {
        QCOMPARE(service->deviceRefForPup(0xFF0B) == device, slot0B);
        QCOMPARE(service->deviceRefForPup(0xFF0C) == device, slot0C);
    }
    // An input callback is installed exactly when some slot bound the interface.
    QCOMPARE(device->hasInputCallback(), slot0A || slot0B || slot0C);
    QCOMPARE(service->isFirmwareUpdate(), firmwareUpdate);
}

// The name column is what the plug and unplug lines carry: the product property when present,
// otherwise a per-model name.
void TestManager::plugLines_data()
{
    QTest::addColumn<Model>("model");
    QTest::addColumn<qint64>("page");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("name");

    QTest::newRow("product property") << Model::Sorvi10 << qint64(0x01) << "OEM 10"
                                      << "OEM 10";
    QTest::newRow("Sorvi10 fallback") << Model::Sorvi10 << qint64(0x01) << QString() << "Sorvi 10";
    // The fallback for this model is logged as the 16 name.
    QTest::newRow("Sorvi 13/16 fallback") << Model::Sorvi1316 << qint64(0x01) << QString() << "Sorvi 16";
    QTest::newRow("Sorvi 22 fallback") << Model::Sorvi22 << qint64(0x01) << QString() << "Sorvi 22";
    QTest::newRow("Sorvi 16Pro fallback")
        << Model::Sorvi16Pro << qint64(0xFF0A) << QString() << "Sorvi 16Pro";
    QTest::newRow("Sorvi 22Pro fallback")
        << Model::Sorvi22Pro << qint64(0xFF0A) << QString() << "Sorvi 22Pro";
    // A model with no fallback name logs this fixed text.
    QTest::newRow("no name") << Model::TevraM << qint64(0xFF0A) << QString() << "未获取到产品名称";
}

// Both expected lines are declared before the actions that print them; the response list then
// shows one connect and one disconnect.
void TestManager::plugLines()
{
    QFETCH(Model, model);
    QFETCH(qint64, page);
    QFETCH(QString, product);
    QFETCH(QString, name);

    Driver d;
    d.start();
    QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("plug in: ") + name));
    // The pages chosen bind the report slot for each model, so the plug is announced and logged.
    d.sim.hid.connect("r", iface(model, page, QVariant(), product));
    d.sim.runLoop.drain();
    QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("unplug: ") + name));
    d.sim.hid.remove("r");
    d.sim.runLoop.drain();
    QCOMPARE(d.responses(),
        (QList<QVariantMap> {
            { { store::devKeyFor(model), true } }, { { store::devKeyFor(model), false } } }));
}

// The current device key is set on the first plug and changed only by a notification, not by a
// later plug or an unplug.
void TestManager::currentDevice()
{
    Driver d;
    d.start();
    const QString m = store::devKeyFor(Model::TevraM);
    const QString s = store::devKeyFor(Model::KalverinS);
    QVERIFY(d.manager().curDevKey().isEmpty());
    QVERIFY(!d.manager().getCurService());

    // The digitizer page binds nothing, yet this key still becomes current; the second model
    // plugged after it does not replace it.
    d.sim.hid.connect("m", iface(Model::TevraM, 0x0D)); // even an ignored interface
    d.sim.hid.connect("s", iface(Model::KalverinS, 0xFF0A));
    d.sim.runLoop.drain();
    QCOMPARE(d.manager().curDevKey(), m);
    QCOMPARE(d.manager().getCurService(), d.manager().service(m));

    // The notification's object names the new current key.
    d.bus.inject(Notification { store::OV_GetCurDevKey_Noti, s, {} });
    d.sim.runLoop.drain();
    QCOMPARE(d.manager().curDevKey(), s);
    QCOMPARE(d.manager().getCurService(), d.manager().service(s));

    // Not cleared when that device goes.
    d.sim.hid.remove("s");
    // Checked without draining: the key stays but no service answers for it, as the service went
    // with the removal.
    QCOMPARE(d.manager().curDevKey(), s);
    QVERIFY(!d.manager().getCurService());
}

// A firmware path survives an unplug only when the service also had a digest, and the next
// boot-program service checks the kept file again before sending.
void TestManager::firmwarePathKeptAcrossRemoval()
{
    Driver d;
    d.start();
    const QString key = store::devKeyFor(Model::KalverinS);
    // A path that never passed the checks is not kept.
    d.sim.hid.connect("r", iface(Model::KalverinS, 0xFF0A));
    d.sim.runLoop.drain();
    d.manager().service(key)->setBPath(QStringLiteral("/tmp/KalverinS.bin"));
    d.sim.hid.remove("r");
    // Path without a digest: nothing is kept.
    QVERIFY(d.manager().keptFirmwarePath(key).isNull());

    d.sim.hid.connect("r", iface(Model::KalverinS, 0xFF0A));
    d.sim.runLoop.drain();
    d.manager().service(key)->setBPath(QStringLiteral("/tmp/KalverinS.bin"));
    // A 32-byte digest, with the path, is enough for the manager to keep the path after removal.
    d.manager().service(key)->setBDigest(QByteArray(32, 'd'));
    d.sim.hid.remove("r");
    QCOMPARE(d.manager().keptFirmwarePath(key), QStringLiteral("/tmp/KalverinS.bin"));

    // The device restarts in its boot program under the same key: the new
    // service checks the kept file again before anything is sent. This one
    // fails (its name names no model): one refusal, and the path is gone.
    d.sim.hid.connect("boot", iface(Model::KalverinS, 0xFF0C));
    d.sim.runLoop.drain();
    driver::OVService *service = d.manager().service(key);
    QVERIFY(service->isFirmwareUpdate());
    QCOMPARE(d.sim.alerts.shown().size(), size_t(1));
    // The kept file fails its check here, giving a single refusal alert with this text key.
    QCOMPARE(d.sim.alerts.shown()[0].message, d.sim.strings.text(QStringLiteral("OVE_CCC")));
    QVERIFY(service->bPath().isNull());
    QVERIFY(service->bDigest().isEmpty());
    // No output report reached the boot interface, so the check ran before anything was sent.
    QVERIFY(d.sim.hid.device("boot")->outputReports().empty());

    // Gone without a path: the entry goes too.
    d.sim.hid.remove("boot");
    QVERIFY(!d.manager().service(key));
    QVERIFY(d.manager().keptFirmwarePath(key).isNull());
}

// Three services in turn for one key: each new store must read what the previous ones saved.
void TestManager::reconnectReadsNewestStore()
{
    Driver d;
    d.start();
    const QString key = store::devKeyFor(Model::TevraS);
    d.sim.hid.connect("r", iface(Model::TevraS, 0xFF0A));
    d.sim.runLoop.drain();
    // This change is saved by the removal's immediate write.
    d.manager().service(key)->configMan()->updateConfiguration(store::OVCFGPenKey, store::OVCFGTips, false);
    d.sim.hid.remove("r");
    d.sim.hid.connect("r", iface(Model::TevraS, 0xFF0A));
    d.sim.runLoop.drain();
    d.manager().service(key)->configMan()->updateConfiguration(
        store::OVCFGPenKey, store::OVCFGPressure, false);
    // The second change gets 3.5 simulated seconds before the removal; either way both must be on
    // file for the third store.
    d.sim.runLoop.advance(3.5);
    d.sim.hid.remove("r");

    // A third store reads both changes back.
    d.sim.hid.connect("r", iface(Model::TevraS, 0xFF0A));
    d.sim.runLoop.drain();
    store::OVPublicObject *store = d.manager().service(key)->configMan();
    QCOMPARE(store->queryConfiguration(store::OVCFGPenKey, store::OVCFGTips), QVariant(false));
    QCOMPARE(store->queryConfiguration(store::OVCFGPenKey, store::OVCFGPressure), QVariant(false));
}

// Two devices of one model share a service; the later binding holds the slot, and removing the
// earlier one must leave the service working.
void TestManager::secondDeviceOfSameModel()
{
    Driver d;
    d.start();
    const QString key = store::devKeyFor(Model::TevraM);
    SimHidDevice *first = d.sim.hid.connect("first", iface(Model::TevraM, 0xFF0A));
    SimHidDevice *second = d.sim.hid.connect("second", iface(Model::TevraM, 0xFF0A));
    d.sim.runLoop.drain();
    QCOMPARE(d.manager().services().size(), size_t(1));
    // Each binding posts its own true response, giving two.
    QCOMPARE(d.responses().size(), 2); // each binding announces
    driver::OVService *service = d.manager().service(key);
    QCOMPARE(service->deviceRefForPup(0xFF0A), second);
    // The first device keeps its input callback though the slot points at the second.
    QVERIFY(first->hasInputCallback());

    // The first device goes: the service holds the second and stays.
    d.sim.hid.remove("first");
    d.sim.runLoop.drain();
    QCOMPARE(d.manager().service(key), service);
    QCOMPARE(d.responses().size(), 2);

    // The service must not touch the first device's gone interface now.
    d.sim.hid.remove("second");
    d.sim.runLoop.drain();
    QVERIFY(!d.manager().service(key));
    QCOMPARE(d.responses().last(), (QVariantMap { { key, false } }));
}

// Each row scripts the main manager's open result: an empty titleKey means the code is only
// logged, guide is the file opened after the alert, and log is the expected info line.
void TestManager::openResults_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("titleKey");
    QTest::addColumn<QString>("messageKey");
    QTest::addColumn<QString>("guide");
    QTest::addColumn<QString>("log");

    const QString ap = QStringLiteral("OVD_AT_AP");
    const QString apm = QStringLiteral("OVD_AM_AP");
    QTest::newRow("not permitted, zh-CN")
        << hidresult::NotPermitted << QStringList { "zh-CN" } << ap << apm << kGuideCN << QString();
    QTest::newRow("not permitted, zh_TW")
        << hidresult::NotPermitted << QStringList { "zh_TW", "en" } << ap << apm << kGuideCN << QString();
    QTest::newRow("not permitted, zh-Hant-HK")
        << hidresult::NotPermitted << QStringList { "zh-Hant-HK" } << ap << apm << kGuideCN << QString();
    QTest::newRow("not permitted, en first")
        << hidresult::NotPermitted << QStringList { "en-US", "zh-CN" } << ap << apm << kGuideEn << QString();
    QTest::newRow("not permitted, no language")
        << hidresult::NotPermitted << QStringList {} << ap << apm << kGuideEn << QString();
    QTest::newRow("exclusive access") << hidresult::ExclusiveAccess << QStringList { "zh-CN" } << "OVD_AT_DC"
                                      << "OVD_AM_DC" << QString() << QString();
    // Not-privileged is logged by name; other codes are logged as their raw number in decimal.
    QTest::newRow("not privileged") << hidresult::NotPrivileged << QStringList { "en" } << QString()
                                    << QString() << QString() << "manager open failed: privilege violation";
    QTest::newRow("other code") << hidresult::Error << QStringList { "en" } << QString() << QString()
                                << QString() << "manager open failed: 3758097084";
}

// The open result is scripted for the main manager's IDs before launch, since the manager is
// opened during start.
void TestManager::openResults()
{
    QFETCH(quint32, code);
    QFETCH(QStringList, languages);
    QFETCH(QString, titleKey);
    QFETCH(QString, messageKey);
    QFETCH(QString, guide);
    QFETCH(QString, log);

    Driver d;
    d.sim.hid.setOpenResult(vendorProduct(Model::TevraM), code);
    d.sim.defaults.setPreferredLanguages(languages);
    // The log line is printed during start, so it must be declared first.
    if (!log.isEmpty())
        QTest::ignoreMessage(QtInfoMsg, qPrintable(log));
    d.start();

    if (titleKey.isEmpty()) {
        // Logged only: the driver runs on with the M517 V1 manager and the tap.
        QVERIFY(d.sim.alerts.shown().empty());
        QVERIFY(d.exits.isEmpty());
        QCOMPARE(d.sim.hid.openedManagerCount(), 1);
        QCOMPARE(d.sim.hid.managerCount(), 1);
        QVERIFY(d.sim.modifierTap.isCreated());
        QCOMPARE(d.postsNamed(store::OVCFGQuitDNotification), 0);
        d.sim.hid.connect("m517", iface(Model::M517V1, 0xFF07));
        d.sim.hid.connect("tevra", iface(Model::TevraM, 0xFF0A));
        d.sim.runLoop.drain();
        QCOMPARE(d.manager().serviceKeys(), QStringList { store::devKeyFor(Model::M517V1) });
        return;
    }
    // Fatal path: one alert with one OK button, the guide opened only for the not-permitted case,
    // then a lone quit notice with empty userInfo.
    QCOMPARE(d.sim.alerts.shown().size(), size_t(1));
    const ScriptedAlerts::Shown &alert = d.sim.alerts.shown().front();
    QVERIFY(!alert.title.isEmpty());
    QCOMPARE(alert.title, d.sim.strings.text(titleKey));
    QCOMPARE(alert.message, d.sim.strings.text(messageKey));
    QCOMPARE(alert.buttons, QStringList { "OK" });
    QCOMPARE(d.sim.workspace.opened(), guide.isEmpty() ? QStringList() : QStringList { guide });
    QCOMPARE(d.posts.size(), 1);
    QCOMPARE(d.posts.first().name, QString(store::OVCFGQuitDNotification));
    QVERIFY(d.posts.first().userInfo.isEmpty());
    QCOMPARE(d.exits, QStringList { "fatal alert" });
    QVERIFY(d.sim.runLoop.quitRequested());
    // Nothing else was opened after the alert.
    QCOMPARE(d.sim.hid.openedManagerCount(), 0);
    QCOMPARE(d.sim.hid.managerCount(), 0);
    QVERIFY(!d.sim.modifierTap.isCreated());
}

// The device is connected before launch, so the main manager binds it; the second manager then
// fails and the cleanup closes the first and removes the service.
void TestManager::fatalAlertOnSecondManager()
{
    Driver d;
    d.sim.hid.setOpenResult(vendorProduct(Model::M517V1), hidresult::ExclusiveAccess);
    d.sim.hid.connect("tevra", iface(Model::TevraM, 0xFF0A));
    d.start();
    QCOMPARE(d.sim.alerts.shown().size(), size_t(1));
    QCOMPARE(d.exits, QStringList { "fatal alert" });
    // The main manager was opened and then closed at cleanup; its device's
    // service went with it.
    QCOMPARE(d.sim.hid.openedManagerCount(), 1);
    QCOMPARE(d.sim.hid.managerCount(), 0);
    QVERIFY(d.manager().services().empty());
    QVERIFY(!d.sim.modifierTap.isCreated());
    // Cleanup removed the input callback from the bound interface.
    QVERIFY(!d.sim.hid.device("tevra")->hasInputCallback());
}

// A device event came while the fatal alert was open and waits for it: the
// driver's end waits behind it, and meanwhile nothing more is opened (no
// second manager, no tap, no second alert or quit notice).
void TestManager::fatalAlertWhileDeviceWorkWaits()
{
    Driver d;
    d.sim.hid.setOpenResult(vendorProduct(Model::TevraM), hidresult::NotPermitted);
    // Tap creation is scripted to fail, so any launch work past the alert would show a second
    // alert; exactly one shows it stopped.
    d.sim.modifierTap.setCreateResult(false);
    bool waited = false;
    // Runs while the alert is up: the delivered work is held until the alert ends, and waited
    // being true shows it ran before start returned.
    d.sim.alerts.setHook([&](const ScriptedAlerts::Shown &) {
        d.sim.modalRuns.deliver([&] { waited = true; });
    });
    d.start();
    QVERIFY(waited);
    QCOMPARE(d.sim.alerts.shown().size(), size_t(1));
    QCOMPARE(d.postsNamed(store::OVCFGQuitDNotification), 1);
    QCOMPARE(d.exits, QStringList { "fatal alert" });
    QCOMPARE(d.sim.hid.openedManagerCount(), 0);
}

// An empty endedBy means the alert is answered; the other rows end the driver from inside the open
// alert.
void TestManager::tapFailure_data()
{
    QTest::addColumn<QString>("endedBy"); // empty: the alert is answered
    QTest::addColumn<QStringList>("opened");
    // Preferred language is zh-Hans-CN in tapFailure, so the answered alert opens the Chinese
    // guide.
    QTest::newRow("answered") << QString() << QStringList { kGuideCN };
    // Nobody answered it: the session ends, or the settings application
    // asks the driver to quit, while it is open.
    QTest::newRow("signal while open") << QStringLiteral("signal") << QStringList {};
    QTest::newRow("quit request while open") << QStringLiteral("quit request") << QStringList {};
}

// A failed modifier tap gives the same not-permitted title as the manager failure, then the quit
// notice and an end with the given reason.
void TestManager::tapFailure()
{
    QFETCH(QString, endedBy);
    QFETCH(QStringList, opened);
    Driver d;
    d.sim.modifierTap.setCreateResult(false);
    d.sim.defaults.setPreferredLanguages({ "zh-Hans-CN" });
    if (!endedBy.isEmpty())
        d.sim.alerts.setHook([&](const ScriptedAlerts::Shown &) { d.delegate.terminate(endedBy); });
    d.start();
    QCOMPARE(d.sim.alerts.shown().size(), size_t(1));
    QCOMPARE(d.sim.alerts.shown().front().title, d.sim.strings.text("OVD_AT_AP"));
    QCOMPARE(d.sim.workspace.opened(), opened);
    QCOMPARE(d.postsNamed(store::OVCFGQuitDNotification), 1);
    QCOMPARE(d.exits, QStringList { endedBy.isEmpty() ? QStringLiteral("fatal alert") : endedBy });
    // Both managers were open before the tap failed, and both are closed at cleanup.
    QCOMPARE(d.sim.hid.managerCount(), 0); // both closed at cleanup
}

// The count includes this process, so 1 means it runs alone.
void TestManager::secondCopy_data()
{
    QTest::addColumn<int>("running");
    QTest::addColumn<bool>("ends");
    QTest::newRow("alone") << 1 << false;
    QTest::newRow("second copy") << 2 << true;
    QTest::newRow("third copy") << 3 << true;
}

// A second or third copy ends during start before making a manager, so no HID manager or tap
// exists; running alone gives two managers and a tap.
void TestManager::secondCopy()
{
    QFETCH(int, running);
    QFETCH(bool, ends);

    Driver d;
    d.sim.workspace.setRunning(QLatin1String(kDriverBundleId), running);
    d.start();
    QCOMPARE(d.exits, ends ? QStringList { "another copy is running" } : QStringList {});
    QCOMPARE(d.sim.runLoop.quitRequested(), ends);
    QCOMPARE(d.delegate.manager() == nullptr, ends);
    QCOMPARE(d.sim.hid.managerCount(), ends ? 0 : 2);
    QCOMPARE(d.sim.modifierTap.isCreated(), !ends);
}

// Rows are {key code, flags} events injected in order; expected gives Shift, Command, Option,
// Control after the last one.
void TestManager::modifierTracking_data()
{
    QTest::addColumn<QList<QList<quint64>>>("events"); // {key code, flags}
    QTest::addColumn<QList<bool>>("expected"); // Shift, Command, Option, Control

    using E = QList<QList<quint64>>;
    using F = QList<bool>;
    const quint64 cmd = eventflag::Command;
    const quint64 sh = eventflag::Shift;
    const quint64 opt = eventflag::Option;
    const quint64 ctl = eventflag::Control;

    QTest::newRow("Command down") << E { { 55, cmd } } << F { false, true, false, false };
    QTest::newRow("Shift down with Command held")
        << E { { 55, cmd }, { 56, cmd | sh } } << F { true, true, false, false };
    QTest::newRow("Shift up with Command held")
        << E { { 55, cmd }, { 56, cmd | sh }, { 56, cmd } } << F { false, true, false, false };
    // The last event carries flags 0, so all four read false though Option and Control had gone
    // down.
    QTest::newRow("Command up clears all") << E { { 55, cmd }, { 58, cmd | opt }, { 59, cmd | opt | ctl },
        { 55, opt | ctl }, { 55, 0 } } << F { false, false, false, false };
    QTest::newRow("right-hand keys") << E { { 54, cmd }, { 60, cmd | sh }, { 61, cmd | sh | opt },
        { 62, cmd | sh | opt | ctl } }
                                     << F { true, true, true, true };
    // These events carry flags 0, yet Shift stays true: events with these codes do not change the
    // tracked state.
    QTest::newRow("Caps Lock ignored") << E { { 56, sh }, { 57, 0 } } << F { true, false, false, false };
    QTest::newRow("other key ignored") << E { { 56, sh }, { 0, 0 } } << F { true, false, false, false };
    // Function alone is none of the four: the last of them went up.
    QTest::newRow("Function is not tracked")
        << E { { 56, sh }, { 56, eventflag::Function } } << F { false, false, false, false };
}

void TestManager::modifierTracking()
{
    QFETCH(QList<QList<quint64>>, events);
    QFETCH(QList<bool>, expected);

    Driver d;
    d.start();
    for (const QList<quint64> &event : events)
        d.sim.modifierTap.inject(quint16(event[0]), event[1]);
    const driver::OVManager &m = d.manager();
    QCOMPARE(
        (QList<bool> { m.keyCode_Shift(), m.keyCode_Command(), m.keyCode_Option(), m.keyCode_Control() }),
        expected);
}

// Diagnostics requests map a device key to its product name; the type and key are checked before
// anything opens.
void TestManager::diagnosticsRequest()
{
    Driver d;
    d.start();
    const QString key = store::devKeyFor(Model::TevraM);
    d.sim.hid.connect("r", iface(Model::TevraM, 0xFF0A));
    d.sim.runLoop.drain();

    // A name of the wrong type is refused with one line.
    QTest::ignoreMessage(QtWarningMsg,
        qPrintable(key + QStringLiteral(": cannot open diagnostics: the product name is not a text")));
    d.bus.inject(Notification { store::OVCFGDiaSDNotification, {}, { { key, 5 } } });
    // Another key, an empty request: nothing.
    d.bus.inject(Notification { store::OVCFGDiaSDNotification, {}, { { QStringLiteral("1-1"), 5 } } });
    d.bus.inject(Notification { store::OVCFGDiaSDNotification, {}, {} });
    // A text name proceeds to read versions, which the simulated device cannot answer.
    d.bus.inject(Notification { store::OVCFGDiaSDNotification, {}, { { key, QStringLiteral("Tevra M") } } });
    // The device has no command interface: its versions cannot be read.
    QTest::ignoreMessage(
        QtWarningMsg, qPrintable(key + QStringLiteral(": cannot read versions: no valid reply")));
    d.sim.runLoop.drain();
    // Neither failure removes the service.
    QVERIFY(d.manager().service(key));
}

// Termination is synchronous: exit reported, pending save written, manager cleaned up, callbacks,
// managers and tap gone.
void TestManager::termination()
{
    Driver d;
    d.start();
    const QString key = store::devKeyFor(Model::TevraM);
    SimHidDevice *device = d.sim.hid.connect("r", iface(Model::TevraM, 0xFF0A));
    d.sim.runLoop.drain();
    d.manager().service(key)->configMan()->updateConfiguration(store::OVCFGPenKey, store::OVCFGTips, false);
    const int writes = d.sim.files.writeCount();

    d.delegate.terminate(QStringLiteral("signal"));
    QCOMPARE(d.exits, QStringList { "signal" });
    QVERIFY(d.sim.runLoop.quitRequested());
    // The pending change from the update above is written during terminate itself, one write.
    QCOMPARE(d.sim.files.writeCount(), writes + 1); // the pending save, at once
    QVERIFY(d.manager().isCleanedUp());
    QVERIFY(d.manager().services().empty());
    QVERIFY(!device->hasInputCallback());
    QCOMPARE(d.sim.hid.managerCount(), 0);
    QVERIFY(!d.sim.modifierTap.isCreated());

    // Ending twice reports once; a later device or request finds no driver.
    d.delegate.terminate(QStringLiteral("fatal alert"));
    QCOMPARE(d.exits, QStringList { "signal" });
    d.sim.hid.connect("late", iface(Model::TevraS, 0xFF0A));
    d.bus.inject(Notification { store::OVCFGRequestDNotification, {}, {} });
    d.sim.runLoop.advance(5);
    QVERIFY(d.manager().services().empty());
    // The one response is the announcement from the plug; the late device and the request got no
    // answer and no write.
    QCOMPARE(d.responses().size(), 1);
    QCOMPARE(d.sim.files.writeCount(), writes + 1);
}

// Asked to end as an alert has just closed, before what it held back has
// run: the removal that came during the alert is still handled (its
// disconnection announced), then the driver ends.
void TestManager::terminationBehindHeldBackWork()
{
    Driver d;
    d.start();
    const QString key = store::devKeyFor(Model::TevraM);
    d.sim.hid.connect("r", iface(Model::TevraM, 0xFF0A));
    d.sim.runLoop.drain();
    {
        // While the scope lives a modal run is in progress, so the delivered removal is held back
        // rather than run.
        const platform::ModalRuns::Scope alert(&d.sim.modalRuns);
        d.sim.modalRuns.deliver([&d] { d.sim.hid.remove("r"); });
    }
    // Asked after the alert ends but before the held removal ran: the end is held and the service
    // still exists.
    d.delegate.terminate(QStringLiteral("signal"));
    QVERIFY(d.exits.isEmpty());
    QVERIFY(d.delegate.isTerminationHeld());
    QVERIFY(d.manager().service(key));
    // The drain runs the held removal first, announcing the disconnect, then the held termination.
    d.sim.runLoop.drain();
    QCOMPARE(d.exits, QStringList { "signal" });
    QCOMPARE(d.responses().last(), (QVariantMap { { key, false } }));
    QVERIFY(d.manager().isCleanedUp());
}

// The manager tests need no widgets, so a core application is enough, unlike the render tests.
QTEST_GUILESS_MAIN(TestManager)
#include "tst_manager.moc"
