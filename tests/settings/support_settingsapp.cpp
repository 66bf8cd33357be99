/*
 * Builds the settings application and a driver-side platform on one simulated bus, records what
 * the application posts, and gives the page tests the user's and the driver's steps. The
 * constructor's order matters. Languages and displays go in before the delegate exists, and the
 * post hook is set before anything can post. The driver's stores load before the device answer is
 * injected. The records are cleared only after the start-up sequence has settled, so a test sees
 * only what its own steps cause. Each step ends in settle() or a drain, so its effects are in
 * place when it returns.
 */
#include "support_settingsapp.h"

#include <QTest>
#include <QWidget>

#include "controls/orvanepopupbutton.h"
#include "controls/orvanetabview.h"
#include "platform/workspace.h"
#include "store/ovpublicdefine.h"

using platform::Notification;
using namespace store;

namespace {

// What the settings store logs once per device it loads.
const QString kBandLog = QStringLiteral("There is no mmap_num");

} // namespace

// Text QTest prints for a Change in a failed comparison: "key = value (type)", or "key = removed"
// when the notice had no "v"; a qint64 5 under "k" shows as "k = 5 (qlonglong)".
char *toString(const Change &change)
{
    return QTest::toString(change.key + QLatin1String(" = ")
        + (change.value
                ? change.value->toString() + QLatin1String(" (") + change.value->typeName() + QLatin1Char(')')
                : QStringLiteral("removed")));
}

SettingsApp::SettingsApp(const QList<Model> &models, const QList<platform::DisplayInfo> &displays,
    const std::function<void(settings::AppDelegate &)> &configure, const QStringList &languages)
    : sim(bus, QLatin1String(platform::kSettingBundleId))
    , driver(bus, QLatin1String(platform::kDriverBundleId))
{
    // Both the stored preference and the string table are replaced, so the application's lookups
    // and the texts a test expects come from the same languages.
    if (!languages.isEmpty()) {
        sim.defaults.setPreferredLanguages(languages);
        sim.strings = platform::StringTable(languages);
    }
    // The displays are set on both platforms before the delegate is built, so the application
    // finds them online from its first turn.
    for (const platform::DisplayInfo &display : displays) {
        sim.displays.setDisplay(display);
        driver.displays.setDisplay(display);
    }
    // One running copy of each: with two copies of itself the application ends at once, and
    // without the driver it launches one instead of asking.
    sim.workspace.setRunning(QLatin1String(platform::kSettingBundleId), 1);
    sim.workspace.setRunning(QLatin1String(platform::kDriverBundleId), 1);
    // Calibration requests are kept whole; a settings notice is split into one Change per entry of
    // its userInfo, filed under that entry's key; any other post is dropped. For example, userInfo
    // {"dev": {"k": "p", "v": 5}} appends Change{"p", 5} to changes["dev"].
    bus.setPostHook([this](const auto &, const Notification &n) {
        if (n.name == OVMCRequestDNotification) {
            requests.append(n.userInfo);
            return;
        }
        if (n.name != OVCFGDNotification)
            return;
        for (auto it = n.userInfo.cbegin(); it != n.userInfo.cend(); ++it) {
            const QVariantMap record = it->toMap();
            // Only a missing "v" leaves the value empty; a "v" that is present but invalid still
            // counts as a value.
            std::optional<QVariant> value;
            if (record.contains(QStringLiteral("v")))
                value = record.value(QStringLiteral("v"));
            changes[it.key()].append(Change { record.value(QStringLiteral("k")).toString(), value });
        }
    });
    // Made after the hook is set, so the delegate's first posts are recorded.
    delegate = std::make_unique<settings::AppDelegate>(sim.platform());
    // Runs before the launch, so the editors it sets are in place when the pages are built.
    if (configure)
        configure(*delegate);
    QVariantMap answer;
    // Each device key is answered true, and its driver-side store is loaded now, before the answer
    // is injected; each load logs the store line once, so one ignore is registered per model
    // first.
    for (Model model : models) {
        const QString key = devKeyFor(model);
        keys.append(key);
        answer.insert(key, true);
        QTest::ignoreMessage(QtInfoMsg, qUtf8Printable(kBandLog));
        driverStores[key] = std::make_unique<OVPublicObject>(driver.platform(), key, StoreVariant::Driver);
        driverStores[key]->loadConfiguration(QString(), false);
    }
    delegate->applicationDidFinishLaunching();
    sim.runLoop.drain();
    // A second log per device is due when the injected answer makes the settings application's own
    // store for it.
    for (int i = 0; i < models.size(); ++i)
        QTest::ignoreMessage(QtInfoMsg, qUtf8Printable(kBandLog));
    // Injected after the launch turn has drained, so the answer comes on a later turn, as the
    // driver's would.
    bus.inject(Notification { QString(OVCFGResponseDNotification), QString(), answer });
    // The first-device sequence shows the pen page at 1.2 s; its curve
    // editor and the live pressure are its own a second after.
    settle(3);
    // Drops what start-up posted, so a test's records start empty.
    changes.clear();
    requests.clear();
}

SettingsApp::~SettingsApp()
{
    // The application's end posts (a calibration run still waiting cancels
    // it): the records it lands in are still there.
    delegate.reset();
}

// The default of zero passes no time and only runs what is already due; the final drain runs what
// either advance queued for the settings application.
void SettingsApp::settle(double seconds)
{
    sim.runLoop.advance(seconds);
    driver.runLoop.advance(seconds);
    sim.runLoop.drain();
}

void SettingsApp::selectTab(int tab)
{
    // Goes through the tab view as a user's click would; the settle lets the page load before the
    // test looks at it.
    delegate->mainWindow().ibTabView()->selectTabViewItemAtIndex(tab);
    settle();
}

void SettingsApp::choose(controls::OrvanePopUpButton *popup, int index)
{
    // The index alone does not reach handlers connected to activated, so the signal is emitted by
    // hand with the same index.
    popup->setCurrentIndex(index);
    emit popup->activated(index);
}

void SettingsApp::pick(const QString &key)
{
    controls::OrvanePopUpButton *popup = delegate->mainWindow().ibPopupBtn();
    // The key must belong to a known model, since modelForKey's result is dereferenced; the entry
    // is found by that model's product name between the menu's open and close, as a user's pick
    // would be.
    popup->menuWillOpen();
    popup->selectItemWithTitle(QString::fromUtf8(rowFor(*modelForKey(key)).productName));
    popup->menuDidClose();
    settle(2);
}

void SettingsApp::disconnect(const QString &key)
{
    delegate->responseFromServer(
        Notification { QString(OVCFGResponseDNotification), QString(), { { key, false } } });
    sim.runLoop.drain();
}

void SettingsApp::import(const QString &key, const QString &category, const QVariantMap &values)
{
    // Merges into the existing category: names not in `values` keep their old values, and a store
    // without a configuration starts from an empty map. The local notice then makes the pages
    // re-read before settle() returns.
    QVariantMap configuration = store(key)->configurationList().value_or(QVariantMap());
    QVariantMap part = configuration.value(category).toMap();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        part.insert(it.key(), it.value());
    configuration.insert(category, part);
    store(key)->setConfigurationList(configuration);
    sim.local.post(OVCFGNotification);
    settle();
}

QVariant SettingsApp::driverValue(const QString &key, const QString &category, const QString &name) const
{
    // at() throws for a key that was not among the models given to the constructor.
    return driverStores.at(key)->queryConfiguration(category, name);
}
