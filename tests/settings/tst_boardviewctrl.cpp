// The express-key and wheel page on the simulated platform, through the real
// application delegate and main window, with scripted editors: the records
// each choice writes (the settings store's change notices, in order, and the
// driver's copy that applies them), what the page shows of stored values,
// the per-model layouts and pictures, and a render per kind of model.

#include <QAccessible>
#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "controls/kitgeometry.h"
#include "controls/kitimages.h"
#include "controls/kitstyle.h"
#include "controls/orvanebutton.h"
#include "controls/orvanepopupbutton.h"
#include "controls/orvanetabview.h"
#include "keyactions/appkeycuswinctrl.h"
#include "keyactions/keycuswinctrl.h"
#include "keyactions/rkeycuswinctrl.h"
#include "platform/stringtable.h"
#include "platform/sim/simplatform.h"
#include "platform/workspace.h"
#include "settings/appdelegate.h"
#include "settings/boardviewctrl.h"
#include "settings/ovwindow.h"
#include "store/ovgeometry.h"
#include "store/ovmodels.h"
#include "store/ovpublicdefine.h"
#include "store/ovpublicobject.h"
#include "support_settingsapp.h"

using platform::Notification;
using platform::sim::SimBus;
using platform::sim::SimPlatform;
using settings::BoardViewCtrl;
using namespace store;

namespace {

// What the scripted editors answer; `during` runs inside the modal run.
struct Script
{
    // What runModal returns; keyCusObject and rkeyCusObject hand the record back only when it is
    // 1, so 0 acts as Cancel.
    int answer = 0;
    QVariantMap record; // the serialization of the record OK hands back
    // Runs inside runModal before it returns, so a test can change the application (for example,
    // disconnect the device) while the editor is still modal.
    std::function<void()> during;
    // Counts runModal calls; both editor kinds share one Script, so the count covers either.
    int opened = 0;
    // The serialization of the object the page passed in before running. It stays empty when the
    // page passed none, which is how the first cancel checks that no stored record was offered.
    std::optional<QVariantMap> given;
    // The last value the page set through setIsPenEnter; only the key editor sets it.
    bool penEnter = false;
};

// Stands in for the per-key action editor. Every call reads or writes the shared Script, so no
// dialog is shown and runModal returns at once.
class KeyEditor : public settings::KeyCusEditor
{
public:
    explicit KeyEditor(Script &s)
        : m_s(s)
    { }
    void setIsPenEnter(bool penEnter) override { m_s.penEnter = penEnter; }
    void setKeyCusObject(const keyactions::KeyCusObject &object) override { m_s.given = object.serialization(); }
    int runModal() override
    {
        ++m_s.opened;
        if (m_s.during)
            m_s.during();
        return m_s.answer;
    }
    std::optional<keyactions::KeyCusObject> keyCusObject() const override
    {
        // Builds an object from the scripted record on every call, even after a cancel, but
        // returns it only when answer is 1.
        keyactions::KeyCusObject object;
        object.deserialization(m_s.record);
        return m_s.answer == 1 ? std::optional(object) : std::nullopt;
    }

private:
    Script &m_s;
};

class WheelEditor : public settings::RKeyCusEditor
{
public:
    explicit WheelEditor(Script &s)
        : m_s(s)
    { }
    void setRkeyCusObject(const keyactions::RKeyCusObject &object) override { m_s.given = object.serialization(); }
    int runModal() override
    {
        ++m_s.opened;
        if (m_s.during)
            m_s.during();
        return m_s.answer;
    }
    std::optional<keyactions::RKeyCusObject> rkeyCusObject() const override
    {
        keyactions::RKeyCusObject object;
        object.deserialization(m_s.record);
        return m_s.answer == 1 ? std::optional(object) : std::nullopt;
    }

private:
    Script &m_s;
};

// The settings application with scripted editors, the express-key tab
// shown.
struct App : SettingsApp
{
    // The third argument installs factories that hand the page a fresh editor bound to this App's
    // Script each time one is needed. The factories ignore their string and parent arguments.
    explicit App(const QList<Model> &models, const std::function<void(App &)> &beforeShow = {},
        const QStringList &languages = {})
        : SettingsApp(
            models, {},
            [this](settings::AppDelegate &d) {
                d.setKeyCusEditorFactory(
                    [this](const QString &, QWidget *) { return std::make_unique<KeyEditor>(editor); });
                d.setRKeyCusEditorFactory(
                    [this](const QString &, QWidget *) { return std::make_unique<WheelEditor>(editor); });
            },
            languages)
    {
        // Runs before the board tab is selected and settled, so any values it stores are the ones
        // the page first shows.
        if (beforeShow)
            beforeShow(*this);
        // Selecting the board tab brings its page up; settle(1) then lets queued notices run.
        delegate->mainWindow().ibTabView()->selectTabViewItemAtIndex(settings::kTabBoard);
        settle(1);
        // Cleared last, so each test sees only the records its own actions write, not those from
        // start-up.
        changes.clear();
    }

    // The board page for a device key. The static_cast relies on pageForKey returning a
    // BoardViewCtrl for kTabBoard.
    BoardViewCtrl *page(const QString &key) const
    {
        return static_cast<BoardViewCtrl *>(delegate->pageForKey(settings::kTabBoard, key));
    }
    // The first device's page, which the single-model tests use.
    BoardViewCtrl *page() const { return page(keys.first()); }
    const BoardViewCtrl::Outlets &ib() const { return page()->outlets(); }
    // n counts from 1, like K1..K10 and the wheel slots, and indexes the outlet array at n-1.
    controls::OrvanePopUpButton *popup(bool wheel, int n) const
    {
        return (wheel ? ib().ibRPopUpBtn : ib().ibKPopUpBtn)[std::size_t(n - 1)];
    }

    // Reads the driver's copy rather than the settings store, to check that a change reached the
    // side that applies it. An invalid QVariant means the value is absent.
    QVariant driverValue(const QString &category, const QString &name) const
    {
        return driverStores.at(keys.first())->queryConfiguration(category, name);
    }

    Script editor;
};

// The custom entry is hidden until a custom action exists. This assumes the pop-up's view is a
// QListView.
bool rowHidden(controls::OrvanePopUpButton *popup, int row)
{
    return static_cast<QListView *>(popup->view())->isRowHidden(row);
}

// A minimal custom key action. The alias is the name the custom entry shows; the other two values
// are passed as they stand.
QVariantMap keyAction(const QString &alias)
{
    return QVariantMap { { OVCFGPenKeyCus, quint64(1) }, { OVCFGPenKeyCusAlias, alias },
        { OVCFGPenKeyCusHotKey, quint64(3) } };
}

// A wheel function whose only content besides the alias is a keyCode and modifierFlags pair.
QVariantMap wheelFunction(const QString &alias)
{
    return QVariantMap { { OVCFGRKeyCusAlias, alias },
        { OVCFGRKeyCusCusCWHK, QVariantMap { { "keyCode", qint64(30) }, { "modifierFlags", quint64(0) } } } };
}

} // namespace

// Lets Model serve as a QTest data column in renders_data.
Q_DECLARE_METATYPE(store::Model)

class TstBoardViewCtrl : public QObject
{
    Q_OBJECT
private slots:
    void changeAndCustom_data();
    void changeAndCustom();
    void resetRemovesTenInOrder_data();
    void resetRemovesTenInOrder();
    void storedDefaultThenZero();
    void layoutsOverTheModelTable();
    void editorOutlivesItsDevice();
    void appWindowsWriteTheirOwnDevice();
    void hideNoticeClosesMenus();
    void renders_data();
    void renders();
    void entriesShowWhole_data();
    void entriesShowWhole();
};

void TstBoardViewCtrl::changeAndCustom_data()
{
    QTest::addColumn<bool>("wheel");
    QTest::newRow("express key") << false;
    QTest::newRow("wheel slot") << true;
}

void TstBoardViewCtrl::changeAndCustom()
{
    QFETCH(bool, wheel);
    // Walks K2, or wheel slot 2, through every way into the custom entry: the hidden entry, Change
    // cancelled, Change confirmed, and the entry chosen again directly.
    App app({ Model::KalverinM });
    const QString category = wheel ? QString(OVCFGWheelKey) : QString(OVCFGBoardKey);
    const QString key = wheel ? OVCFGWheelKeyN(2) : OVCFGBoardKeyN(2);
    // The custom entry's title template; %@ is replaced by the alias, so "Copy" gives the template
    // with "Copy" in place of %@.
    const QString format = app.sim.strings.text(wheel ? QStringLiteral("OVRK_CT") : QStringLiteral("OVHK_CT"));
    controls::OrvanePopUpButton *popup = app.popup(wheel, 2);
    const int before = popup->currentIndex();
    // A fresh store has no custom action, so the custom row starts hidden.
    QVERIFY(rowHidden(popup, settings::kBoardCustom));
    // The hidden custom entry reached from the keyboard: nothing to store.
    App::choose(popup, settings::kBoardCustom);
    // Choosing the hidden row puts the previous index back and writes nothing.
    app.settle();
    QCOMPARE(popup->currentIndex(), before);
    QVERIFY(app.changes.isEmpty());

    // Cancelled: the previous entry again, nothing written.
    app.editor.answer = 0;
    App::choose(popup, settings::kBoardChange);
    app.settle();
    // Cancel runs the editor once. No record is given, because none is stored yet.
    QCOMPARE(app.editor.opened, 1);
    QVERIFY(!app.editor.given);
    QCOMPARE(popup->currentIndex(), before);
    QVERIFY(app.changes.isEmpty());

    // OK: the custom record, then 11; the entry titled with its name.
    const QVariantMap record = wheel ? wheelFunction(QStringLiteral("Turn")) : keyAction(QStringLiteral("Copy"));
    app.editor.answer = 1;
    app.editor.record = record;
    App::choose(popup, settings::kBoardChange);
    app.settle(1);
    // The key editor is never put into pen-enter mode from this page; the wheel editor never sets
    // the flag at all.
    QVERIFY(!app.editor.penEnter);
    // The list comparison also fixes the order: the custom record is written first, then index 11.
    // The stored value equals the entry's index, so 11 is the custom entry.
    const QList<Change> expected { { cusKey(key), QVariant(record) }, { key, QVariant(qint64(11)) } };
    QCOMPARE(app.changes.value(app.keys.first()), expected);
    QCOMPARE(popup->currentIndex(), settings::kBoardCustom);
    // Once a record exists, the custom row becomes visible and is titled with the alias.
    QVERIFY(!rowHidden(popup, settings::kBoardCustom));
    QCOMPARE(popup->itemText(settings::kBoardCustom),
        QString(format).replace(QLatin1String("%@"), wheel ? QStringLiteral("Turn") : QStringLiteral("Copy")));
    // The driver's copy holds both.
    QCOMPARE(app.driverValue(category, key), QVariant(qint64(11)));
    // Both the index and the record reached the driver's copy.
    QCOMPARE(app.driverValue(category, cusKey(key)).toMap(), record);

    // The next editor starts from the stored record.
    app.changes.clear();
    // Choosing entry 1 stores 1; this is the index that a later cancel returns to.
    App::choose(popup, 1);
    app.editor.answer = 0;
    App::choose(popup, settings::kBoardChange);
    // The editor is now seeded with the stored record, even though it is cancelled again.
    QCOMPARE(app.editor.given, std::optional(record));
    QCOMPARE(popup->currentIndex(), 1);
    // The custom entry chosen directly writes only the index.
    App::choose(popup, settings::kBoardCustom);
    app.settle(1);
    QCOMPARE(app.changes.value(app.keys.first()),
        (QList<Change> { { key, QVariant(qint64(1)) }, { key, QVariant(qint64(11)) } }));
}

void TstBoardViewCtrl::resetRemovesTenInOrder_data()
{
    QTest::addColumn<bool>("wheel");
    QTest::newRow("express keys") << false;
    QTest::newRow("wheel") << true;
}

void TstBoardViewCtrl::resetRemovesTenInOrder()
{
    QFETCH(bool, wheel);
    // Kalverin S: six express keys, defaults 1 2 3 9 10 6; wheel slots 1..3.
    App app({ Model::KalverinS });
    const QString category = wheel ? QString(OVCFGWheelKey) : QString(OVCFGBoardKey);
    const auto keyOf = [wheel](int n) { return wheel ? OVCFGWheelKeyN(n) : OVCFGBoardKeyN(n); };
    // Sets K1 to 7 and K9 to 4, and gives K1 a custom record, as imported values rather than page
    // choices.
    app.import(app.keys.first(), category,
        { { keyOf(1), qint64(7) }, { keyOf(9), qint64(4) }, { cusKey(keyOf(1)), wheel ? wheelFunction("Mine") : keyAction("Mine") } });
    QCOMPARE(app.popup(wheel, 1)->currentIndex(), 7);
    QCOMPARE(app.popup(wheel, 9)->currentIndex(), 4);
    app.changes.clear();

    (wheel ? app.ib().ibRDefaultBtn : app.ib().ibDefaultBtn)->click();
    app.settle(1);
    QList<Change> removals;
    // Reset removes (nullopt) all ten keys, K1 first. This includes keys that were never set and
    // keys the model lacks, since the Kalverin S has six.
    for (int n = 1; n <= 10; ++n)
        removals.append(Change { keyOf(n), std::nullopt });
    QCOMPARE(app.changes.value(app.keys.first()), removals);
    // After removal the page falls back to the model's defaults, and to 0 where it has none. K9
    // therefore goes from 4 to 0.
    const QList<int> defaults = wheel ? QList<int> { 1, 2, 3, 0, 0, 0, 0, 0, 0, 0 }
                                      : QList<int> { 1, 2, 3, 9, 10, 6, 0, 0, 0, 0 };
    for (int n = 1; n <= 10; ++n) {
        QCOMPARE(app.popup(wheel, n)->currentIndex(), defaults.at(n - 1));
        QCOMPARE(wheel ? app.page()->rAction(n) : app.page()->kAction(n), quint64(defaults.at(n - 1)));
        // The driver's copy has lost the key too, not just the settings store.
        QVERIFY(!app.driverValue(category, keyOf(n)).isValid());
    }
    // The custom action stays, and its entry keeps its title.
    QVERIFY(app.store(app.keys.first())->queryConfiguration(category, cusKey(keyOf(1))).isValid());
    QVERIFY(!rowHidden(app.popup(wheel, 1), settings::kBoardCustom));
}

void TstBoardViewCtrl::storedDefaultThenZero()
{
    // Tevra M: eight keys with defaults 1..8.
    App app({ Model::TevraM });
    // A stored value and a default for K3, either of which may be absent, and the entry the page
    // should show for them.
    struct Case
    {
        const char *name;
        QVariant stored; // invalid: absent
        QVariant def; // invalid: absent
        int shown;
    };
    // The traced fallbacks: the stored value if it is a usable number, otherwise the default,
    // otherwise 0. "3" as text and -1 both fall back to the default 4. 400 with no default shows
    // 0. A real 6.0 counts as 6.
    const Case cases[] = {
        { "stored", qint64(9), qint64(2), 9 },
        { "default", QVariant(), qint64(5), 5 },
        { "neither", QVariant(), QVariant(), 0 },
        { "stored 11 without a custom action: the hidden entry", qint64(11), qint64(2), 11 },
        { "the change command is no value", qint64(12), qint64(2), 2 },
        { "past the list", qint64(400), QVariant(), 0 },
        { "a text", QStringLiteral("3"), qint64(4), 4 },
        { "negative", qint64(-1), qint64(4), 4 },
        { "a real", 6.0, qint64(1), 6 },
    };
    for (const Case &c : cases) {
        // Each case rewrites Key3 and Key3Def straight into the settings store, bypassing the
        // page. Both are removed first so that one case's values do not carry into the next.
        std::optional<QVariantMap> configuration = app.store(app.keys.first())->configurationList();
        QVariantMap board = configuration->value(OVCFGBoardKey).toMap();
        board.remove(OVCFGBoardKey3);
        board.remove(OVCFGBoardKey3Def);
        if (c.stored.isValid())
            board.insert(OVCFGBoardKey3, c.stored);
        if (c.def.isValid())
            board.insert(OVCFGBoardKey3Def, c.def);
        configuration->insert(OVCFGBoardKey, board);
        app.store(app.keys.first())->setConfigurationList(configuration);
        // The configuration notice is what makes the page reload from the store.
        app.sim.local.post(OVCFGNotification);
        app.settle();
        QVERIFY2(app.popup(false, 3)->currentIndex() == c.shown, c.name);
        QVERIFY2(app.page()->kAction(3) == quint64(c.shown), c.name);
        // Even a stored 11 leaves the custom row hidden, since no custom record exists.
        QVERIFY2(rowHidden(app.popup(false, 3), settings::kBoardCustom), c.name);
    }
    // Showing stored values never writes any back.
    QVERIFY(app.changes.isEmpty());
}

void TstBoardViewCtrl::layoutsOverTheModelTable()
{
    struct Pictures
    {
        Model model;
        const char *board;
        // "" means the model has no wheel picture.
        const char *wheel; // "": none
        bool k7To10;
    };
    const Pictures pictures[] = {
        { Model::Sorvi1316, "BoardKeySorvi16", "WheelKeySorvi16", true },
        { Model::Sorvi16Pro, "BoardKeySorvi16Pro", "", false },
        { Model::M517V1, "Tablet517", "", true },
        { Model::M517V2, "Tablet517", "", true },
        { Model::TevraN7B, "BoardTevraN7B", "", true },
        { Model::TevraN10B, "BoardTevraN10B", "", true },
        { Model::TevraM, "BoardKeys8", "", true },
        { Model::KalverinM, "BoardKeys8", "WheelKeyKalverinM", true },
        { Model::Sorvi12Pro, "BoardKeys6", "WheelKeyM239", true },
        { Model::M482PlusV2, "BoardKeys10", "", true },
    };
    // Fixed expectations for the picture names and the K7..K10 rule for each listed model.
    for (const Pictures &p : pictures) {
        const QString key = devKeyFor(p.model);
        const settings::BoardLayout layout = BoardViewCtrl::layoutFor(key, boardViewXIBName(key));
        QVERIFY2(layout.boardImage == QLatin1String(p.board), p.board);
        QVERIFY2(layout.wheelImage == QLatin1String(p.wheel), p.board);
        QVERIFY2(layout.k7To10Shown == p.k7To10, p.board);
    }
    // Every model with the page: its layout shows as many keys as the model
    // has defaults for (the 16Pro's plain layout hides K7..K10 by the rule),
    // the wheel row exactly on the wheel models, and every picture exists.
    for (const ModelRow &row : modelRows()) {
        // Models without the board page, and Unnamed, have no layout to check.
        if (!row.boardPage || row.model == Model::Unnamed)
            continue;
        const QString key = devKeyFor(row.model);
        const settings::BoardLayout layout = BoardViewCtrl::layoutFor(key, boardViewXIBName(key));
        // Counts the model's non-zero key defaults.
        const int defaults = int(std::count_if(
            row.boardKeyDefs.begin(), row.boardKeyDefs.end(), [](quint8 v) { return v != 0; }));
        // A layout that hides K7..K10 shows at most six keys. For example, ten keys with
        // k7To10Shown false count as min(10, 6) = 6.
        const int shown = layout.k7To10Shown ? layout.keys : std::min(layout.keys, 6);
        // A model without defaults has the plain layout of ten keys.
        QVERIFY2(shown == (defaults ? defaults : 10), qPrintable(key));
        QVERIFY2(layout.wheel == row.wheel, qPrintable(key));
        // A wheel row exists exactly when there is a wheel picture.
        QVERIFY2(layout.wheel == !layout.wheelImage.isEmpty(), qPrintable(key));
        for (const QString &image : { layout.boardImage, layout.wheelImage }) {
            if (!image.isEmpty())
                QVERIFY2(!controls::imageNamed(image).isNull(), qPrintable(image));
        }
    }
}

void TstBoardViewCtrl::editorOutlivesItsDevice()
{
    App app({ Model::TevraM, Model::KalverinM });
    // The device whose page is on screen, so its page is the one with live pop-ups.
    const QString key = app.delegate->cursorKey();
    QPointer<BoardViewCtrl> page = app.page(key);
    app.editor.answer = 1;
    app.editor.record = keyAction(QStringLiteral("Late"));
    int parkedInside = -1;
    // Runs while the editor is modal. The device goes, but the page is parked (count 1) instead of
    // destroyed, so the code that runs after the editor returns still has its page.
    app.editor.during = [&] {
        app.disconnect(key);
        parkedInside = app.delegate->parkedCount();
        QVERIFY(page);
    };
    App::choose(page->outlets().ibKPopUpBtn[0], settings::kBoardChange);
    QCOMPARE(parkedInside, 1);
    QVERIFY(page);
    // After settling, the OK answer has written nothing to either store, and only then is the
    // parked page deleted.
    app.settle();
    QVERIFY(!app.changes.contains(key));
    QVERIFY(!app.driverStores.at(key)->queryConfiguration(OVCFGBoardKey, OVCFGBoardKey1Cus).isValid());
    QVERIFY(!page);
}

void TstBoardViewCtrl::appWindowsWriteTheirOwnDevice()
{
    // The real windows. OK with no application writes the empty set to the
    // page's device alone.
    // Two wheel models: whichever is shown has both windows.
    App app({ Model::KalverinS, Model::KalverinM });
    const QString key = app.delegate->cursorKey();
    // Schedules act with a zero timer so that it runs inside the modal loop the click starts. It
    // finds the window by object name and checks that it is visible first.
    const auto answer = [&](const char *className, const std::function<void(keyactions::AppKeyCusWinCtrl &)> &act) {
        QTimer::singleShot(0, app.delegate->window(), [&app, className, act] {
            auto *window = app.delegate->window()->findChild<keyactions::AppKeyCusWinCtrl *>(QLatin1String(className));
            QVERIFY(window && window->isVisible());
            act(*window);
        });
    };
    answer("BoardKeyCusWinCtrl", [](keyactions::AppKeyCusWinCtrl &w) { w.clickOK(); });
    app.page(key)->outlets().ibSettingBtn->click();
    app.settle(1);
    // OK with no application writes an empty map under OVCFGBKAppOptions, and only for this
    // device.
    QCOMPARE(app.changes.value(key), (QList<Change> { { OVCFGBKAppOptions, QVariant(QVariantMap()) } }));
    QCOMPARE(app.changes.size(), 1);
    // The device goes while the wheel window is open (it stays open); its
    // OK then writes nothing anywhere, and the page waits parked.
    app.changes.clear();
    QPointer<BoardViewCtrl> page = app.page(key);
    bool stayedOpen = false;
    // The device is disconnected while the wheel window is up. The window stays visible, the page
    // is parked, and OK is pressed afterwards.
    answer("WheelKeyCusWinCtrl", [&](keyactions::AppKeyCusWinCtrl &w) {
        app.disconnect(key);
        stayedOpen = w.isVisible();
        QCOMPARE(app.delegate->parkedCount(), 1);
        w.clickOK();
    });
    page->outlets().ibRSettingBtn->click();
    app.settle(1);
    QVERIFY(stayedOpen);
    QVERIFY(app.changes.isEmpty());
    QVERIFY(!page);
    // The configuration of a device that is gone refuses updates, so a late write has nowhere to
    // land.
    QVERIFY(!app.delegate->deviceConfiguration(key).update(OVCFGRKApp, OVCFGRKAppOptions, QVariantMap()));
}

void TstBoardViewCtrl::hideNoticeClosesMenus()
{
    App app({ Model::KalverinM });
    // The pop-up lists can only open in an exposed window.
    QVERIFY(QTest::qWaitForWindowExposed(app.delegate->window()));
    for (controls::OrvanePopUpButton *popup : { app.popup(false, 3), app.popup(true, 2) }) {
        popup->showPopup();
        QTRY_VERIFY(popup->view()->isVisible());
        // The disconnect-hide notice closes any open pop-up list, both for express keys and for
        // wheel slots.
        app.sim.local.post(OVUI_DeviceDisconnect_Hide_Noti);
        QTRY_VERIFY(!popup->view()->isVisible());
    }
    QVERIFY(app.changes.isEmpty());
}

void TstBoardViewCtrl::renders_data()
{
    QTest::addColumn<Model>("model");
    QTest::addColumn<int>("keys");
    QTest::addColumn<bool>("wheel");
    QTest::newRow("kalverin-m") << Model::KalverinM << 8 << true;
    QTest::newRow("tevra-m") << Model::TevraM << 8 << false;
    QTest::newRow("sorvi-16pro") << Model::Sorvi16Pro << 6 << false;
}

void TstBoardViewCtrl::renders()
{
    QFETCH(Model, model);
    QFETCH(int, keys);
    QFETCH(bool, wheel);
    // Stores a custom action for K2 before the page shows, so the custom entry's title is drawn.
    App app({ model }, [](App &a) {
        // A custom action, so that its entry shows.
        std::optional<QVariantMap> configuration = a.store(a.keys.first())->configurationList();
        QVariantMap board = configuration->value(OVCFGBoardKey).toMap();
        board.insert(OVCFGBoardKey2Cus, keyAction(QStringLiteral("Copy")));
        board.insert(OVCFGBoardKey2, qint64(11));
        configuration->insert(OVCFGBoardKey, board);
        a.store(a.keys.first())->setConfigurationList(configuration);
    });
    QVERIFY(QTest::qWaitForWindowExposed(app.delegate->window()));
    const BoardViewCtrl::Outlets &ib = app.ib();
    // The page's view is named after the model's layout name.
    QCOMPARE(app.page()->view()->objectName(), boardViewXIBName(app.keys.first()));
    for (int n = 1; n <= 10; ++n) {
        // Exactly the first `keys` pop-ups and their tips are visible; K7..K10 stay hidden on the
        // 16Pro.
        QCOMPARE(ib.ibKPopUpBtn[std::size_t(n - 1)]->isVisible(), n <= keys);
        QCOMPARE(ib.lbKTip[std::size_t(n - 1)]->isVisible(), n <= keys);
    }
    QCOMPARE(ib.wheelBox->isVisible(), wheel);
    QVERIFY(!ib.mBoardKeyImageCell->pixmap().isNull());
    QCOMPARE(!ib.mWheelKeyImageCell->pixmap().isNull(), wheel);
    QCOMPARE(ib.ibKPopUpBtn[1]->currentText(),
        app.sim.strings.text(QStringLiteral("OVHK_CT")).replace(QLatin1String("%@"), QLatin1String("Copy")));

    // Both reset buttons, both settings buttons and all twenty pop-ups, whether visible or not.
    QList<QWidget *> controls { ib.ibDefaultBtn, ib.ibSettingBtn, ib.ibRDefaultBtn, ib.ibRSettingBtn };
    for (auto *row : { &ib.ibKPopUpBtn, &ib.ibRPopUpBtn })
        controls.append(QList<QWidget *>(row->begin(), row->end()));
    QStringList names;
    for (QWidget *control : controls) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(control);
        QVERIFY2(node && !node->text(QAccessible::Name).isEmpty(), qPrintable(control->objectName()));
        names << node->text(QAccessible::Name);
    }
    // Names tell the controls apart.
    names.removeDuplicates();
    QCOMPARE(names.size(), controls.size());
    QCOMPARE(QAccessible::queryAccessibleInterface(ib.ibKPopUpBtn[0])->role(), QAccessible::ComboBox);

    const QImage image = app.delegate->window()->grab().toImage();
    // Renders go under OV_BUILD_DIR, or the temporary folder, in renders/boardpage-<data tag>.png.
    const QString folder = qEnvironmentVariable("OV_BUILD_DIR", QDir::tempPath()) + QLatin1String("/renders");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(folder + QLatin1String("/boardpage-") + QLatin1String(QTest::currentDataTag())
        + QLatin1String(".png")));
}

void TstBoardViewCtrl::entriesShowWhole_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::newRow("en") << QStringList { "en" };
    QTest::newRow("zh-Hans") << QStringList { "zh-Hans" };
}

// At the window's size, in both languages, every entry a pop-up can show
// closed is drawn whole: the list's choices, and the custom entry with each
// name the editors give an action or a wheel function left unnamed.
void TstBoardViewCtrl::entriesShowWhole()
{
    QFETCH(QStringList, languages);
    const platform::StringTable strings(languages);
    // The names the editors give actions left unnamed; the widest one in the kit font is kept as
    // the hardest case for the list.
    const QStringList keyNames = keyactions::KeyCusWinCtrl::namesGivenWithoutTyping(strings);
    const QString wheelName = keyactions::RKeyCusWinCtrl::nameGivenWithoutTyping(strings);
    const QFontMetricsF metrics(controls::kitFont());
    QString widest;
    for (const QString &name : keyNames) {
        if (metrics.horizontalAdvance(name) > metrics.horizontalAdvance(widest))
            widest = name;
    }
    App app(
        { Model::KalverinM },
        [&](App &a) {
            std::optional<QVariantMap> configuration = a.store(a.keys.first())->configurationList();
            QVariantMap board = configuration->value(OVCFGBoardKey).toMap();
            // The widest name and the wheel's unnamed name are stored as the K2 and wheel slot 2
            // custom actions, so the closed pop-ups show them.
            board.insert(OVCFGBoardKey2Cus, keyAction(widest));
            board.insert(OVCFGBoardKey2, qint64(11));
            configuration->insert(OVCFGBoardKey, board);
            QVariantMap wheel = configuration->value(OVCFGWheelKey).toMap();
            wheel.insert(OVCFGWheelKey2Cus, wheelFunction(wheelName));
            wheel.insert(OVCFGWheelKey2, qint64(11));
            configuration->insert(OVCFGWheelKey, wheel);
            a.store(a.keys.first())->setConfigurationList(configuration);
        },
        languages);
    QVERIFY(QTest::qWaitForWindowExposed(app.delegate->window()));
    const auto custom = [&](bool wheel, const QString &name) {
        return strings.text(wheel ? QStringLiteral("OVRK_CT") : QStringLiteral("OVHK_CT"))
            .replace(QLatin1String("%@"), name);
    };
    // The wheel's unnamed function does not say "Custom" twice.
    const QString customWord = strings.text(QStringLiteral("OVRK_Custom"));
    // The wheel's template combined with its default name still contains the word "Custom" only
    // once.
    QCOMPARE(custom(true, wheelName).count(customWord), 1);
    QCOMPARE(app.popup(false, 2)->currentText(), custom(false, widest));
    QCOMPARE(app.popup(true, 2)->currentText(), custom(true, wheelName));

    for (const bool wheel : { false, true }) {
        for (int n = 1; n <= 10; ++n) {
            controls::OrvanePopUpButton *popup = app.popup(wheel, n);
            // Hidden pop-ups (keys or slots the model lacks) draw nothing, so they are skipped.
            if (!popup->isVisible())
                continue;
            QStringList titles;
            // All eleven list entries, 0..10 (the custom one included), plus the custom title for
            // every name an editor can give.
            for (int i = 0; i < 11; ++i)
                titles << popup->itemText(i);
            for (const QString &name : wheel ? QStringList { wheelName } : keyNames)
                titles << custom(wheel, name);
            // The width left for the title inside the pop-up's frame. A title fits only if eliding
            // it to this width leaves it unchanged.
            const double room = controls::popUpTitleRect(QRectF(popup->rect()), metrics.height()).width();
            for (const QString &title : titles)
                QVERIFY2(metrics.elidedText(title, Qt::ElideRight, room) == title,
                    qPrintable(popup->objectName() + QLatin1String(": ") + title));
        }
    }
    // Saves the render with both custom entries on show, named after the language tag.
    QVERIFY(saveRender(app.delegate->window()->grab().toImage(),
        QLatin1String("boardpage-custom-entries-") + QLatin1String(QTest::currentDataTag())));
}

// The full QApplication main, since the page needs widgets, fonts and accessibility.
QTEST_MAIN(TstBoardViewCtrl)
#include "tst_boardviewctrl.moc"
