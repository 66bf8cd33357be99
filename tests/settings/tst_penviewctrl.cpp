// The pen page on the simulated platform, through the real application
// delegate and main window: what each control writes (the settings store's
// change notices, in order and with their types, and the driver's copy that
// applies them), what it shows of a stored or imported value, that the page
// stays bound to its own device, and a render of each kind of layout.

#include <cmath>

#include <QAccessible>
#include <QLabel>
#include <QListView>
#include <QTest>

#include "controls/orvanebutton.h"
#include "controls/orvanecheckboxbutton.h"
#include "controls/orvanepopupbutton.h"
#include "controls/orvaneprogressindicator.h"
#include "controls/orvaneradiobutton.h"
#include "controls/orvaneslider.h"
#include "controls/orvanetabview.h"
#include "platform/sim/simplatform.h"
#include "platform/workspace.h"
#include "settings/appdelegate.h"
#include "settings/ovcontentview.h"
#include "settings/ovquadraticbezierview.h"
#include "settings/ovwindow.h"
#include "settings/penviewctrl.h"
#include "store/ovgeometry.h"
#include "store/ovmodels.h"
#include "store/ovpublicdefine.h"
#include "store/ovpublicobject.h"
#include "store/ovrecttext.h"
#include "support_settingsapp.h"

using platform::Notification;
using platform::sim::SimBus;
using platform::sim::SimPlatform;
using settings::PenViewCtrl;
using namespace store;

namespace {

// The per-key action editor the page is given: answers 1 with a record, or 0.
struct EditorScript
{
    // runModal returns this as the editor's answer, and keyCusObject hands back the record only
    // when it is 1; any other value reads as a cancel with no record.
    int answer = 0;
    // Returned by keyCusObject only while answer is 1, so a cancelled run never yields a record
    // even if one is set.
    keyactions::KeyCusObject record;
    std::function<void()> during; // runs inside the modal run
    // Counts runModal calls across every editor made from this script; barrelButtons expects 1 for
    // the "change" entry and 0 for any other.
    int opened = 0;
    bool penEnter = false; // the editor was opened for a pen button
    // The last object the page passed in before the run; defaultKeepsCustomAction checks it is the
    // custom action stored earlier.
    std::optional<keyactions::KeyCusObject> given;
};

// Each editor the page creates writes into the one EditorScript it is bound to, by reference, so
// the test still sees the counts and values after the page has dropped the editor; the script must
// outlive every editor made from it.
class ScriptedEditor : public settings::KeyCusEditor
{
public:
    explicit ScriptedEditor(EditorScript &script)
        : m_script(script)
    { }
    // Kept on the editor until runModal copies it into the script, so script.penEnter holds the
    // flag of the most recent run, not of a setter call that had no run after it.
    void setIsPenEnter(bool isPenEnter) override { m_penEnter = isPenEnter; }
    void setKeyCusObject(const keyactions::KeyCusObject &object) override { m_script.given = object; }
    // The order here matters: the count and flag are recorded before `during` runs, so a hook that
    // removes the device still leaves a record of the run; the answer is returned only after the
    // hook.
    int runModal() override
    {
        ++m_script.opened;
        m_script.penEnter = m_penEnter;
        if (m_script.during)
            m_script.during();
        return m_script.answer;
    }
    std::optional<keyactions::KeyCusObject> keyCusObject() const override
    {
        // Answer 1 with record R gives R; answer 0 gives nullopt whatever record holds.
        return m_script.answer == 1 ? std::optional(m_script.record) : std::nullopt;
    }

private:
    EditorScript &m_script;
    bool m_penEnter = false;
};

// The settings application with the scripted per-key action editor.
struct App : SettingsApp
{
    // The factory lambda captures this and binds every editor it makes to the editor member; the
    // name and parent arguments are ignored.
    explicit App(const QList<Model> &models)
        : SettingsApp(models, [this](settings::AppDelegate &d) {
            d.setKeyCusEditorFactory(
                [this](const QString &, QWidget *) { return std::make_unique<ScriptedEditor>(editor); });
        })
    { }

    PenViewCtrl *page(const QString &key) const
    {
        // The static_cast takes the pen tab's page for this key to be a PenViewCtrl; nothing
        // checks it.
        return static_cast<PenViewCtrl *>(SettingsApp::page(settings::kTabPen, key));
    }
    // The page of the first device in keys, which for single-model tests is the only one.
    PenViewCtrl *page() const { return page(keys.first()); }
    // The page's outlets; each call asks the current first page, so it follows that page if it
    // changes.
    const PenViewCtrl::Outlets &ib() const { return page()->outlets(); }
    // Writes a value into the device's store under the pen section, as an import would, without
    // going through any control.
    void import(const QString &key, const QString &name, const QVariant &value)
    {
        SettingsApp::import(key, OVCFGPenKey, name, value);
    }
    // Reads the driver's copy under the pen section; tests treat an invalid QVariant as "not
    // stored".
    QVariant driverValue(const QString &key, const QString &name) const
    {
        return SettingsApp::driverValue(key, OVCFGPenKey, name);
    }

    EditorScript editor;
};

// A hot-key action aliased "Undo"; the alias is what the popup's custom item shows as "Custom:
// Undo".
keyactions::KeyCusObject hotKeyAction()
{
    keyactions::KeyCusObject object;
    object.keyActCus = keyactions::KeyCusObject::kHotKey;
    object.alias = QStringLiteral("Undo");
    object.keyActCusHotKey = 5;
    return object;
}

// Joins the three stored points in P1, P2, PC order with single spaces, e.g. "{0.25, 0} {1, 1}
// {0.75, 0.25}", so a whole curve compares as one string.
QString curveText(const QVariantMap &curve)
{
    return curve.value(OVCFGBezierP1).toString() + QLatin1Char(' ') + curve.value(OVCFGBezierP2).toString()
        + QLatin1Char(' ') + curve.value(OVCFGBezierPC).toString();
}

bool rowHidden(controls::OrvanePopUpButton *popup, int row)
{
    // The cast takes the popup's view to be a QListView, whose row hiding is what marks the custom
    // item absent.
    return static_cast<QListView *>(popup->view())->isRowHidden(row);
}

} // namespace

// Registers Change and Model so they can serve as QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(store::Model)

class TstPenViewCtrl : public QObject
{
    Q_OBJECT
private slots:
    void barrelButtons_data();
    void barrelButtons();
    void defaultKeepsCustomAction();
    void switchesStoreInverted();
    void firmnessSlider_data();
    void firmnessSlider();
    void curveEditorAndReset();
    void orientation_data();
    void orientation();
    void coordinateModeAndSpeed();
    void typedReads_data();
    void typedReads();
    void livePressure_data();
    void livePressure();
    void boundToItsOwnDevice();
    void editorOutlivesItsDevice();
    void hideNoticeClosesMenus();
    void renders_data();
    void renders();
};

// Each row picks one popup entry and states the editor's answer, the entry left selected, whether
// the custom item is then visible, and the ordered changes written.
void TstPenViewCtrl::barrelButtons_data()
{
    QTest::addColumn<bool>("upper");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("answer"); // the editor's, for "change"
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("customShown");
    QTest::addColumn<QList<Change>>("written");

    const QVariantMap custom = hotKeyAction().serialization();
    // On OK the custom record is written before the key that selects it, as value 4; the order of
    // this list is checked.
    QTest::newRow("change, OK") << true << int(settings::kPenChange) << 1 << int(settings::kPenCustom) << true
                                << QList<Change> { { OVCFGPenKeyUpCus, QVariant(custom) },
                                       { OVCFGPenKeyUp, QVariant(qint64(4)) } };
    // A cancelled editor leaves right mouse selected and writes nothing.
    QTest::newRow("change, cancel") << true << int(settings::kPenChange) << 0 << int(settings::kPenRightMouse)
                                    << false << QList<Change> {};
    // Choosing the entry already selected writes nothing and opens no editor.
    QTest::newRow("current entry again") << true << int(settings::kPenRightMouse) << 0
                                         << int(settings::kPenRightMouse) << false << QList<Change> {};
    QTest::newRow("lower: left click")
        << false << int(settings::kPenLeftMouse) << 0 << int(settings::kPenLeftMouse) << false
        << QList<Change> { { OVCFGPenKeyDown, QVariant(qint64(1)) } };
}

void TstPenViewCtrl::barrelButtons()
{
    QFETCH(bool, upper);
    QFETCH(int, chosen);
    QFETCH(int, answer);
    QFETCH(int, selected);
    QFETCH(bool, customShown);
    QFETCH(QList<Change>, written);

    App app({ Model::TevraM });
    // `upper` picks which barrel button's popup the row drives; the other one is left alone.
    controls::OrvanePopUpButton *popup = upper ? app.ib().ibUpKeyBtn : app.ib().ibDownKeyBtn;
    // Item 4 is hidden while no custom action is stored.
    QVERIFY(rowHidden(popup, settings::kPenCustom));
    // Six entries, the custom one among them even while it is hidden.
    QCOMPARE(popup->count(), 6);
    app.editor.answer = answer;
    app.editor.record = hotKeyAction();
    // Both editor fields are set before the choice, because the editor runs modally inside it.
    App::choose(popup, chosen);
    app.settle();

    QCOMPARE(app.editor.opened, chosen == settings::kPenChange ? 1 : 0);
    // penEnter is only ever set by a run, so it stays false when no editor opened.
    QCOMPARE(app.editor.penEnter, chosen == settings::kPenChange);
    QCOMPARE(app.changes.value(app.keys.first()), written);
    QCOMPARE(popup->currentIndex(), selected);
    // The page's action number for the button is the popup index itself, e.g. custom selected
    // reads back as 4.
    QCOMPARE(upper ? app.page()->upKeyAction() : app.page()->downKeyAction(), quint64(selected));
    QCOMPARE(!rowHidden(popup, settings::kPenCustom), customShown);
    if (customShown)
        QCOMPARE(popup->itemText(settings::kPenCustom), QStringLiteral("Custom: Undo"));
    // The driver's copy holds what was written, with its types.
    for (const Change &change : written)
        QCOMPARE(app.driverValue(app.keys.first(), change.key), *change.value);
}

// After a custom action is stored, "default" removes both button keys but keeps the custom record,
// so the custom item stays visible and selectable.
void TstPenViewCtrl::defaultKeepsCustomAction()
{
    App app({ Model::TevraM });
    app.editor.answer = 1;
    app.editor.record = hotKeyAction();
    App::choose(app.ib().ibUpKeyBtn, settings::kPenChange);
    App::choose(app.ib().ibDownKeyBtn, settings::kPenLeftMouse);
    app.settle();
    // The stored action goes back to the editor when it opens again.
    App::choose(app.ib().ibUpKeyBtn, settings::kPenChange);
    // Needs KeyCusObject equality: the record written by the first run is what the second run is
    // given.
    QCOMPARE(app.editor.given, std::optional(hotKeyAction()));
    // Cleared so the next check sees only what the default button writes.
    app.changes.clear();

    app.ib().ibDefaultBtn->click();
    app.settle();
    QCOMPARE(app.changes.value(app.keys.first()),
        (QList<Change> { { OVCFGPenKeyUp, std::nullopt }, { OVCFGPenKeyDown, std::nullopt } }));
    QCOMPARE(app.ib().ibUpKeyBtn->currentIndex(), int(settings::kPenRightMouse));
    QCOMPARE(app.ib().ibDownKeyBtn->currentIndex(), int(settings::kPenEraser));
    QVERIFY(!rowHidden(app.ib().ibUpKeyBtn, settings::kPenCustom));
    QVERIFY(!app.driverValue(app.keys.first(), OVCFGPenKeyUp).isValid());
    // The custom record survives in the driver's copy even though no button selects it.
    QCOMPARE(app.driverValue(app.keys.first(), OVCFGPenKeyUpCus).toMap(), hotKeyAction().serialization());
    // Item 4 stays selectable.
    App::choose(app.ib().ibUpKeyBtn, settings::kPenCustom);
    app.settle();
    // Re-selecting the custom item writes key 4 again, pointing at the kept record.
    QCOMPARE(app.changes.value(app.keys.first()).last(), (Change { OVCFGPenKeyUp, QVariant(qint64(4)) }));
}

// Each box is "off" wording: ticking it stores false and unticking stores true, so a ticked box
// means the feature is off.
void TstPenViewCtrl::switchesStoreInverted()
{
    App app({ Model::TevraM });
    const std::pair<controls::OrvaneCheckboxButton *, QLatin1String> switches[]
        = { { app.ib().ibPressureBtn, OVCFGPressure }, { app.ib().ibTipsBtn, OVCFGTips },
              { app.ib().ibKeyFunBtn, OVCFGKeyFun } };
    for (const auto &[box, key] : switches) {
        // The defaults have every feature on: no box ticked.
        QVERIFY(!box->isChecked());
        box->click();
        app.settle();
        QCOMPARE(app.changes.value(app.keys.first()).last(), (Change { key, QVariant(false) }));
        // Stored as a Bool, not a number or text, so the driver reads it with its type.
        QCOMPARE(app.driverValue(app.keys.first(), key).typeId(), int(QMetaType::Bool));
        box->click();
        app.settle();
        QCOMPARE(app.changes.value(app.keys.first()).last(), (Change { key, QVariant(true) }));
    }
    // Three switches, each clicked twice: 3 × 2 = 6 changes, and nothing else written.
    QCOMPARE(app.changes.value(app.keys.first()).size(), 6);
}

// Each row gives a slider value, the curve stored for it, and the value the slider shows when that
// curve is read back.
void TstPenViewCtrl::firmnessSlider_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("curve");
    QTest::addColumn<float>("readBack");

    // Read back through the slope's angle: atan(2v) below 0.5, atan(v / (1 -
    // v)) above, each step at the precision the page keeps.
    const auto chain = [](double q) {
        // The float casts match the single precision at each step; e.g. for 0.25 the slope 2 ×
        // 0.25 = 0.5 gives atan 26.57°, /90 = 0.295, so the read-back is not 0.25.
        const double a = std::atan(double(float(q)));
        return float(a * 180 / M_PI) / 90.0f;
    };
    QTest::newRow("0.25") << 0.25 << "{0.25, 0} {1, 1} {0.75, 0.25}" << chain(0.5);
    // Slope 0.75 / (1 − 0.75) = 3, atan 71.57°, /90 ≈ 0.795.
    QTest::newRow("0.75") << 0.75 << "{0, 0} {0.75, 1} {0.25, 0.75}" << chain(3.0);
    // The straight line reads back as exactly 0.5, the one value whose round trip is exact.
    QTest::newRow("0.5") << 0.5 << "{0, 0} {1, 1} {0.5, 0.5}" << 0.5f;
}

void TstPenViewCtrl::firmnessSlider()
{
    QFETCH(double, value);
    QFETCH(QString, curve);
    QFETCH(float, readBack);

    App app({ Model::TevraM });
    // A fresh page shows the factory curve as 0.5.
    QCOMPARE(app.ib().ibPSSlider->floatValue(), 0.5f);
    // A first move, so that 0.5 too is a change the slider reports.
    app.ib().ibPSSlider->moveTo(0.4);
    app.ib().ibPSSlider->moveTo(value);
    app.settle();
    // The last change must be the curve; earlier ones come from the 0.4 move.
    const Change last = app.changes.value(app.keys.first()).last();
    QCOMPARE(last.key, QString(OVCFGBezier));
    QCOMPARE(curveText(last.value->toMap()), curve);
    // The driver's copy holds the same three points as the change notice.
    QCOMPARE(curveText(app.driverValue(app.keys.first(), OVCFGBezier).toMap()), curve);
    // The editor shows it (200 x 150 points).
    const QVariantMap stored = last.value->toMap();
    const QPointF pc = pointFromString(stored.value(OVCFGBezierPC).toString());
    // The control point scaled to the editor, e.g. {0.75, 0.25} for 0.25 lands at (150, 37.5).
    QCOMPARE(app.ib().ibPSBezierView->pc(), QPointF(pc.x() * 200, pc.y() * 150));

    // Read again (an import, a reload): the slider's value from the curve.
    app.sim.local.post(OVCFGNotification);
    app.settle();
    QCOMPARE(app.ib().ibPSSlider->floatValue(), readBack);
    // Only 0.5 survives the round trip; 0.25 comes back as about 0.295, more than 0.01 away.
    if (value != 0.5)
        QVERIFY(std::abs(readBack - float(value)) > 0.01f);
}

void TstPenViewCtrl::curveEditorAndReset()
{
    App app({ Model::TevraM });
    settings::OVQuadraticBezierView *editor = app.ib().ibPSBezierView;
    // The page is the editor's delegate, so calling bezierPathDidChanged on it stands in for the
    // editor reporting a drag.
    QCOMPARE(editor->delegate(), app.page());
    // A drag in the editor stores the curve it reports and moves the slider.
    const QVariantMap dragged { { OVCFGBezierP1, QStringLiteral("{0, 0}") },
        { OVCFGBezierP2, QStringLiteral("{1, 1}") }, { OVCFGBezierPC, QStringLiteral("{0.25, 0.75}") } };
    app.page()->bezierPathDidChanged(dragged);
    app.settle();
    QCOMPARE(app.changes.value(app.keys.first()), (QList<Change> { { OVCFGBezier, QVariant(dragged) } }));
    // The dragged control point lies above the diagonal, so the slider reads past the middle.
    QVERIFY(app.ib().ibPSSlider->floatValue() > 0.5f);

    app.ib().ibPSResetBtn->click();
    app.settle();
    QCOMPARE(curveText(app.changes.value(app.keys.first()).last().value->toMap()),
        QStringLiteral("{0, 0} {1, 1} {0.5, 0.5}"));
    QCOMPARE(app.ib().ibPSSlider->floatValue(), 0.5f);
    // The straight curve's control point {0.5, 0.5} scaled to 200 × 150 is (100, 75).
    QCOMPARE(editor->pc(), QPointF(100, 75));
}

// Tevra M and Sorvi12 Pro may choose an orientation; each of the six Sorvi models listed shows it
// disabled, named by product name.
void TstPenViewCtrl::orientation_data()
{
    QTest::addColumn<Model>("model");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("Tevra M chooses") << Model::TevraM << true;
    for (Model model : { Model::Sorvi10, Model::Sorvi13, Model::Sorvi1316, Model::Sorvi16Pro, Model::Sorvi22,
             Model::Sorvi22Pro })
        QTest::newRow(rowFor(model).productName) << model << false;
    QTest::newRow("Sorvi12 Pro chooses") << Model::Sorvi12Pro << true;
}

void TstPenViewCtrl::orientation()
{
    QFETCH(Model, model);
    QFETCH(bool, enabled);

    App app({ model });
    const QString key = app.keys.first();
    // A value written elsewhere (the tablet page, an import) is shown.
    app.import(key, OVCFGDegree, qint64(2));
    controls::OrvaneRadioButton *const buttons[]
        = { app.ib().ibZDBtn, app.ib().ibNDBtn, app.ib().ibOEDBtn, app.ib().ibTSDBtn };
    for (int i = 0; i < 4; ++i) {
        // Value 2 checks the third button, since the buttons are in value order.
        QCOMPARE(buttons[i]->isChecked(), i == 2);
        QCOMPARE(buttons[i]->isEnabled(), enabled);
    }
    if (!enabled)
        return;
    // Clicking the fourth writes value 3 as qint64, and only that.
    buttons[3]->click();
    app.settle();
    QCOMPARE(app.changes.value(key), (QList<Change> { { OVCFGDegree, QVariant(qint64(3)) } }));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(buttons[i]->isChecked(), i == 3);
}

void TstPenViewCtrl::coordinateModeAndSpeed()
{
    App app({ Model::TevraM });
    const QString key = app.keys.first();
    // Imported while in absolute mode, where the speed applies but is not editable.
    app.import(key, OVCFGTrackingSpeed, 2.5);
    // Absolute: the speed is kept but cannot be moved, and looks so: its
    // bar has no green part and its three labels are grey.
    QVERIFY(app.ib().ibAbsoluteBtn->isChecked());
    QVERIFY(!app.ib().ibTSSlider->isEnabled());
    QCOMPARE(app.ib().ibTSSlider->floatValue(), 2.5f);
    controls::OrvaneSlider *slider = app.ib().ibTSSlider;
    QList<QLabel *> labels;
    for (QLabel *label : app.page()->view()->findChildren<QLabel *>()) {
        // The slider's own label by buddy, plus the "Slow" and "Fast" labels by their text.
        if (label->buddy() == slider
            || label->text() == app.sim.strings.text(QStringLiteral("OVS_P_Slow"))
            || label->text() == app.sim.strings.text(QStringLiteral("OVS_P_Fast")))
            labels << label;
    }
    QCOMPARE(labels.size(), 3);
    // The darkest grey of a label's text, and the green pixels of the bar.
    const auto darkest = [](QWidget *widget) {
        const QImage image = widget->grab().toImage();
        int level = 255;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                level = std::min(level, qGray(image.pixel(x, y)));
        }
        return level;
    };
    const auto green = [](QWidget *widget) {
        const QImage image = widget->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts as green when its green exceeds red by more than 40 and blue by
                // more than 20; an enabled bar must have over 20 such pixels.
                count += c.green() > c.red() + 40 && c.green() > c.blue() + 20;
            }
        }
        return count;
    };
    const auto looks = [&](bool enabled) {
        for (QLabel *label : labels)
            QVERIFY2((darkest(label) < 100) == enabled,
                qPrintable(label->text() + QLatin1String(": ") + QString::number(darkest(label))));
        QCOMPARE(green(slider) > 20, enabled);
    };
    looks(false);
    QVERIFY(saveRender(slider->parentWidget()->grab().toImage(), QStringLiteral("penpage-absolute-speed")));

    // The click alone enables the slider, before any settle.
    app.ib().ibRelativeBtn->click();
    QVERIFY(app.ib().ibTSSlider->isEnabled());
    looks(true);
    QVERIFY(saveRender(slider->parentWidget()->grab().toImage(), QStringLiteral("penpage-relative-speed")));
    app.ib().ibTSSlider->moveTo(1.5);
    app.ib().ibAbsoluteBtn->click();
    app.settle();
    // The relative click writes mode 1 before the speed, and the later absolute click writes mode
    // 0 last; the speed stays at 1.5.
    QCOMPARE(app.changes.value(key),
        (QList<Change> { { OVCFGCoordinateMode, QVariant(qint64(1)) }, { OVCFGTrackingSpeed, QVariant(1.5) },
            { OVCFGCoordinateMode, QVariant(qint64(0)) } }));
    // The speed is stored as a double, not an integer.
    QCOMPARE(app.driverValue(key, OVCFGTrackingSpeed).typeId(), int(QMetaType::Double));
    QVERIFY(!app.ib().ibRelativeBtn->isChecked());
    QVERIFY(!app.ib().ibTSSlider->isEnabled());
}

void TstPenViewCtrl::typedReads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");

    // Each reads as its default: a wrong type is absent, a number that is not
    // finite or out of range is the default.
    QTest::newRow("upper button as text") << QString(OVCFGPenKeyUp) << QVariant(QStringLiteral("1"));
    // Each row imports one unreadable or out-of-range value, and the page must show every control
    // at its default.
    QTest::newRow("upper button past the list") << QString(OVCFGPenKeyUp) << QVariant(qint64(5));
    QTest::newRow("orientation as a real") << QString(OVCFGDegree) << QVariant(2.0);
    QTest::newRow("pressure as text") << QString(OVCFGPressure) << QVariant(QStringLiteral("NO"));
    QTest::newRow("curve as text") << QString(OVCFGBezier) << QVariant(QStringLiteral("{0, 0}"));
    QTest::newRow("curve without a slope")
        << QString(OVCFGBezier)
        << QVariant(QVariantMap { { OVCFGBezierP1, QStringLiteral("{0.3, 0}") },
               { OVCFGBezierP2, QStringLiteral("{1, 1}") },
               { OVCFGBezierPC, QStringLiteral("{0.3, 0.6}") } });
    QTest::newRow("curve of NaN") << QString(OVCFGBezier)
                                  << QVariant(QVariantMap { { OVCFGBezierP1, QStringLiteral("{nan, 0}") },
                                         { OVCFGBezierP2, QStringLiteral("{1, 1}") },
                                         { OVCFGBezierPC, QStringLiteral("{nan, nan}") } });
    QTest::newRow("speed NaN") << QString(OVCFGTrackingSpeed) << QVariant(std::nan(""));
    QTest::newRow("speed infinite") << QString(OVCFGTrackingSpeed) << QVariant(HUGE_VAL);
    QTest::newRow("speed out of range") << QString(OVCFGTrackingSpeed) << QVariant(1e6);
    QTest::newRow("mode as text") << QString(OVCFGCoordinateMode) << QVariant(QStringLiteral("1"));
}

// Whatever the bad value was, every control shows its default: right mouse, the first orientation,
// slider 0.5, speed 1, absolute mode.
void TstPenViewCtrl::typedReads()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);

    App app({ Model::TevraM });
    app.import(app.keys.first(), name, value);
    const PenViewCtrl::Outlets &ib = app.ib();
    QCOMPARE(ib.ibUpKeyBtn->currentIndex(), int(settings::kPenRightMouse));
    QCOMPARE(ib.ibZDBtn->isChecked(), true);
    // An unreadable switch reads as NO: the box is ticked.
    QCOMPARE(ib.ibPressureBtn->isChecked(), name == QLatin1String(OVCFGPressure));
    QCOMPARE(ib.ibPSSlider->floatValue(), 0.5f);
    // Even a NaN curve must leave the editor with a finite control point.
    QVERIFY(std::isfinite(ib.ibPSBezierView->pc().x()) && std::isfinite(ib.ibPSBezierView->pc().y()));
    QCOMPARE(ib.ibTSSlider->floatValue(), 1.0f);
    QVERIFY(ib.ibAbsoluteBtn->isChecked());
    // Reading writes nothing.
    QVERIFY(app.changes.isEmpty());
}

// The same half pressure shows a different number per model, while the bar always shows 50.
void TstPenViewCtrl::livePressure_data()
{
    QTest::addColumn<Model>("model");
    QTest::addColumn<QString>("number");

    QTest::newRow("Tevra M") << Model::TevraM << "4095";
    QTest::newRow("Sorvi10") << Model::Sorvi10 << "1023";
    QTest::newRow("Sorvi 22") << Model::Sorvi22 << "1023";
    QTest::newRow("Sorvi 22Pro") << Model::Sorvi22Pro << "4095";
}

void TstPenViewCtrl::livePressure()
{
    QFETCH(Model, model);
    QFETCH(QString, number);

    App app({ model });
    settings::OVContentView *content = app.delegate->mainWindow().contentView();
    // The content view sends live pressure to its delegate, which must be this page.
    QCOMPARE(content->delegate(), app.page());
    content->uppres(0.5f);
    QCOMPARE(app.ib().ibPSPI->value(), 50);
    QCOMPARE(app.ib().ibPSLabel->text(), number);
    // The live readout writes nothing to the store.
    QVERIFY(app.changes.isEmpty());
}

// With two devices the first page stays loaded but hidden after picking the other, and must
// neither write nor show its own clicks.
void TstPenViewCtrl::boundToItsOwnDevice()
{
    App app({ Model::TevraM, Model::Sorvi16Pro });
    const QString first = app.delegate->cursorKey();
    const QString other = app.keys.first() == first ? app.keys.last() : app.keys.first();
    PenViewCtrl *firstPage = app.page(first);
    app.pick(other);
    PenViewCtrl *otherPage = app.page(other);
    QVERIFY(otherPage->isViewLoaded());

    // The live readout follows the device shown.
    settings::OVContentView *content = app.delegate->mainWindow().contentView();
    QCOMPARE(content->delegate(), otherPage);
    content->uppres(0.25f);
    // Only the shown page gets the reading; the hidden one stays at 0.
    QCOMPARE(otherPage->outlets().ibPSLabel->text(), QStringLiteral("2047"));
    QCOMPARE(firstPage->outlets().ibPSLabel->text(), QStringLiteral("0"));

    // The hidden page of the first device writes nothing, and shows no
    // change it did not write.
    firstPage->outlets().ibPressureBtn->click();
    firstPage->outlets().ibPSSlider->moveTo(0.25);
    app.settle();
    // The hidden page's clicks are undone in the view, so it still shows the stored state.
    QVERIFY(!firstPage->outlets().ibPressureBtn->isChecked());
    QCOMPARE(firstPage->outlets().ibPSSlider->floatValue(), 0.5f);
    QVERIFY(app.changes.isEmpty());
    // The page shown writes its own device's store, not the first one's.
    otherPage->outlets().ibPressureBtn->click();
    app.settle();
    // Only the shown device's key has changes.
    QCOMPARE(app.changes.keys(), QStringList { other });
    QCOMPARE(app.store(other)->queryConfiguration(OVCFGPenKey, OVCFGPressure), QVariant(false));
    QCOMPARE(app.store(first)->queryConfiguration(OVCFGPenKey, OVCFGPressure), QVariant(true));
}

// Removing the device during the modal run parks its page rather than freeing it, so the run can
// return; the page is freed only after settling.
void TstPenViewCtrl::editorOutlivesItsDevice()
{
    App app({ Model::TevraM, Model::Sorvi16Pro });
    const QString key = app.delegate->cursorKey();
    QPointer<PenViewCtrl> page = app.page(key);
    // The device goes while the editor runs, and the editor still says OK.
    app.editor.answer = 1;
    app.editor.record = hotKeyAction();
    int parkedInside = -1;
    app.editor.during = [&] {
        app.disconnect(key);
        parkedInside = app.delegate->parkedCount();
        // A failing QVERIFY here only returns from the hook; the checks after the run still catch
        // it.
        QVERIFY(page);
    };
    App::choose(page->outlets().ibUpKeyBtn, settings::kPenChange);
    // Exactly one page was parked while the editor ran.
    QCOMPARE(parkedInside, 1);
    QVERIFY(page);
    app.settle();
    // Nothing written for the gone device, and its page freed after the run.
    QVERIFY(!app.changes.contains(key));
    QVERIFY(!app.driverValue(key, OVCFGPenKeyUpCus).isValid());
    // The QPointer is null once the parked page has been freed.
    QVERIFY(!page);
}

void TstPenViewCtrl::hideNoticeClosesMenus()
{
    App app({ Model::TevraM });
    controls::OrvanePopUpButton *popup = app.ib().ibUpKeyBtn;
    // The popup can only open on an exposed window; QTRY waits for it to show and then to close.
    QVERIFY(QTest::qWaitForWindowExposed(app.delegate->window()));
    popup->showPopup();
    QTRY_VERIFY(popup->view()->isVisible());
    // A hide notice closes an open menu without writing anything.
    app.sim.local.post(OVUI_DeviceDisconnect_Hide_Noti);
    QTRY_VERIFY(!popup->view()->isVisible());
    QVERIFY(app.changes.isEmpty());
}

// Columns: whether the layout has a pen-tip button, and whether orientation can be chosen.
void TstPenViewCtrl::renders_data()
{
    QTest::addColumn<Model>("model");
    QTest::addColumn<bool>("penTip");
    QTest::addColumn<bool>("orientationEnabled");

    QTest::newRow("tevra-m") << Model::TevraM << true << true;
    QTest::newRow("sorvi-16pro") << Model::Sorvi16Pro << true << false;
    QTest::newRow("tevra-n4") << Model::TevraN4 << false << true;
}

void TstPenViewCtrl::renders()
{
    QFETCH(Model, model);
    QFETCH(bool, penTip);
    QFETCH(bool, orientationEnabled);

    App app({ model });
    // The page's view carries the layout name chosen for this device.
    QCOMPARE(app.page()->view()->objectName(), penViewXIBName(app.keys.first()));
    const PenViewCtrl::Outlets &ib = app.ib();
    QCOMPARE(ib.ibPointKeyBtn != nullptr, penTip);
    QCOMPARE(ib.ibZDBtn->isEnabled(), orientationEnabled);
    QVERIFY(!ib.ibPenIV->pixmap().isNull());
    // Half pressure and a 0.3 slider give a render that is not just the defaults.
    app.delegate->mainWindow().contentView()->uppres(0.5f);
    app.ib().ibPSSlider->moveTo(0.3);
    app.settle();
    QVERIFY(QTest::qWaitForWindowExposed(app.delegate->window()));

    // Every control is found by role and the name its label gives it.
    const QList<QWidget *> controls { ib.ibUpKeyBtn, ib.ibDownKeyBtn, ib.ibDefaultBtn, ib.ibZDBtn,
        ib.ibPressureBtn, ib.ibTipsBtn, ib.ibKeyFunBtn, ib.ibPSBezierView, ib.ibPSSlider, ib.ibPSResetBtn,
        ib.ibPSPI, ib.ibAbsoluteBtn, ib.ibRelativeBtn, ib.ibTSSlider };
    for (QWidget *control : controls) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(control);
        // Each control must be found with a non-empty accessible name, or the failure names its
        // objectName.
        QVERIFY2(node && !node->text(QAccessible::Name).isEmpty(), qPrintable(control->objectName()));
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(ib.ibPSSlider)->role(), QAccessible::Slider);
    // The firmness slider and pressure switch carry the exact role and string-table names an
    // accessibility client searches by.
    QCOMPARE(QAccessible::queryAccessibleInterface(ib.ibPSSlider)->text(QAccessible::Name),
        app.sim.strings.text(QStringLiteral("OVS_P_Firmness")));
    QCOMPARE(QAccessible::queryAccessibleInterface(ib.ibPressureBtn)->role(), QAccessible::CheckBox);
    QCOMPARE(QAccessible::queryAccessibleInterface(ib.ibPressureBtn)->text(QAccessible::Name),
        app.sim.strings.text(QStringLiteral("OVS_P_PressureOff")));

    // The render is named by the data tag, e.g. "penpage-tevra-m".
    QVERIFY(saveRender(app.delegate->window()->grab().toImage(),
        QLatin1String("penpage-") + QLatin1String(QTest::currentDataTag())));
    // Every control lies inside the window, none over another.
    const QString misplaced = layoutFault(app.delegate->window(), controls);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
}

QTEST_MAIN(TstPenViewCtrl)
#include "tst_penviewctrl.moc"
