// The wheel-function editor answered inside its modal run: what OK hands
// back (always 1), the name's placeholder both ways, the recorders taking a
// combination the hot-key list offers, Cancel and Escape, and a render.

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "controls/orvanetextfield.h"
#include "keyactions/ovkeycodetransformer.h"
#include "keyactions/ovshortcuteditor.h"
#include "keyactions/rkeycuswinctrl.h"
#include "platform/sim/simplatform.h"
#include "platform/workspace.h"
#include "store/ovpublicdefine.h"
#include "support_editorrun.h"

using namespace keyactions;
using platform::sim::SimBus;
using platform::sim::SimPlatform;
using namespace store;

namespace {

// Fixture passes runModal as the call for EditorFixture::run to make, and answer as what to do
// while that call is under way, so each test acts on the editor from inside its modal run and gets
// back what runModal returned.
struct Fixture : EditorFixture
{
    int run(RKeyCusWinCtrl &editor, const std::function<void()> &answer)
    {
        return EditorFixture::run(editor, [&] { return editor.runModal(); }, answer);
    }
};

// Builds a combination in the map shape a recorder stores, with keyCode and modifierFlags only. It
// has no characters entry, which is why okAlwaysOne strips that key from the stored map before
// comparing.
QVariantMap combo(qint64 keyCode, quint64 flags)
{
    return QVariantMap { { QStringLiteral("keyCode"), keyCode }, { QStringLiteral("modifierFlags"), flags } };
}

} // namespace

class TestRKeyCusWinCtrl : public QObject
{
    Q_OBJECT
private slots:
    void okAlwaysOne();
    void recordersTakeListedCombinations();
    void cancelAndEscape();
    void renders();
};

// Each case builds a fresh editor and optionally seeds it. Inside the run it reads the name field,
// then clicks OK. Every case must end the run with 1, keep the translated OVS_RK_P string as the
// field's placeholder, and store the expected map.
void TestRKeyCusWinCtrl::okAlwaysOne()
{
    struct Case
    {
        const char *name;
        // When given is empty, setRkeyCusObject is never called, so the editor starts with no
        // object at all.
        std::optional<QVariantMap> given;
        QString shown; // the name field at the start
        QVariantMap stored;
    };
    Fixture f;
    const QString placeholder = f.t("OVS_RK_P");
    // In the first two cases the field starts empty, because an alias equal to the placeholder is
    // not shown as text. OK still stores the placeholder as the alias.
    const Case cases[] = {
        { "nothing given, nothing recorded", std::nullopt, QString(), { { OVCFGRKeyCusAlias, placeholder } } },
        { "named as the placeholder", QVariantMap { { OVCFGRKeyCusAlias, placeholder } }, QString(),
            { { OVCFGRKeyCusAlias, placeholder } } },
        { "a function of its own",
            QVariantMap { { OVCFGRKeyCusAlias, "Zoom" }, { OVCFGRKeyCusCusCCWHK, combo(27, 0x100000) },
                { OVCFGRKeyCusCusCWHK, combo(24, 0x100000) } },
            QStringLiteral("Zoom"),
            { { OVCFGRKeyCusAlias, "Zoom" }, { OVCFGRKeyCusCusCCWHK, combo(27, 0x100000) },
                { OVCFGRKeyCusCusCWHK, combo(24, 0x100000) } } },
    };
    for (const Case &c : cases) {
        RKeyCusWinCtrl editor(f.context);
        if (c.given) {
            RKeyCusObject object;
            object.deserialization(*c.given);
            editor.setRkeyCusObject(object);
        }
        QString shown;
        // The field is read before clickOK, so shown holds what the editor displayed on opening
        // rather than anything OK wrote.
        const int result = f.run(editor, [&] {
            shown = editor.ibTextField()->text();
            editor.clickOK();
        });
        // leftOpen set by the fixture would mean OK did not end the modal run.
        QVERIFY2(!f.leftOpen, c.name);
        QVERIFY2(result == 1, c.name);
        QVERIFY2(shown == c.shown, c.name);
        QVERIFY2(editor.ibTextField()->placeholderText() == placeholder, c.name);
        // The recorders add the characters they show; compare what was set.
        QVariantMap stored = editor.rkeyCusObject()->serialization();
        // Only keys actually present are rewritten. The first two cases record no combination, and
        // inserting an empty map for them would make the comparison fail.
        for (const QString &key : { QString(OVCFGRKeyCusCusCCWHK), QString(OVCFGRKeyCusCusCWHK) }) {
            if (stored.contains(key)) {
                QVariantMap value = stored.value(key).toMap();
                value.remove(QStringLiteral("characters"));
                stored.insert(key, value);
            }
        }
        QVERIFY2(stored == c.stored, c.name);
    }
}

// Only the left-hand recorder is used. Ctrl arrives as Command (0x100000), and C must record as
// key code 8 with no alert shown, even though the hot-key pane refuses this combination.
void TestRKeyCusWinCtrl::recordersTakeListedCombinations()
{
    Fixture f;
    RKeyCusWinCtrl editor(f.context);
    const int result = f.run(editor, [&] {
        OVShortcutEditor *recorder = editor.shortcutEditorLeftHand();
        // The editor is made the active window and the recorder is focused before recording, so
        // the key click is delivered the way a user's press would be.
        QApplication::setActiveWindow(&editor);
        recorder->setFocus();
        recorder->startRecording();
        // Ctrl is Command: Command-C, which the hot-key pane refuses.
        QTest::keyClick(recorder, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(f.sim.alerts.shown().empty());
        QCOMPARE(recorder->objectValue()->value(QStringLiteral("keyCode")), QVariant(qint64(8)));
        editor.ibTextField()->setText(QStringLiteral("Copy"));
        editor.clickOK();
    });
    QCOMPARE(result, 1);
    // The left-hand recorder fills cusCCWHK. The other recorder was never touched, so cusCWHK
    // stays unset.
    QCOMPARE(editor.rkeyCusObject()->cusCCWHK->value(QStringLiteral("modifierFlags")), QVariant(quint64(0x100000)));
    QVERIFY(!editor.rkeyCusObject()->cusCWHK);
    QCOMPARE(editor.rkeyCusObject()->alias, std::optional(QStringLiteral("Copy")));
}

// Both passes edit the name to Changed and then dismiss the editor, once with clickCancel and once
// with Escape in the name field. Each pass must return 0 and leave the object equal to the one
// given, so the edit is dropped.
void TestRKeyCusWinCtrl::cancelAndEscape()
{
    Fixture f;
    for (const bool escape : { false, true }) {
        RKeyCusWinCtrl editor(f.context);
        RKeyCusObject given;
        given.alias = QStringLiteral("Kept");
        editor.setRkeyCusObject(given);
        const int result = f.run(editor, [&] {
            editor.ibTextField()->setText(QStringLiteral("Changed"));
            if (escape) {
                QApplication::setActiveWindow(&editor);
                editor.ibTextField()->setFocus();
                QTest::keyClick(editor.ibTextField(), Qt::Key_Escape);
            } else {
                editor.clickCancel();
            }
        });
        QVERIFY(!f.leftOpen);
        QCOMPARE(result, 0);
        QCOMPARE(editor.rkeyCusObject(), std::optional(given));
    }
}

void TestRKeyCusWinCtrl::renders()
{
    Fixture f;
    RKeyCusWinCtrl editor(f.context);
    RKeyCusObject given;
    given.alias = QStringLiteral("Zoom");
    given.cusCCWHK = combo(27, 0x100000);
    given.cusCWHK = combo(24, 0x100000);
    editor.setRkeyCusObject(given);
    f.run(editor, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        for (QWidget *control : editor.findChildren<QWidget *>()) {
            // Labels are skipped, as are widgets whose focus policy is Qt::NoFocus (value 0).
            // Every other visible child must expose a non-empty accessible name, and its
            // objectName is printed on failure.
            if (!control->isVisible() || qobject_cast<QLabel *>(control) || !control->focusPolicy())
                continue;
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(control);
            QVERIFY2(node && !node->text(QAccessible::Name).isEmpty(), qPrintable(control->objectName()));
        }
        // Renders go under OV_BUILD_DIR/renders, or under the temp directory when that variable is
        // unset.
        const QString folder = qEnvironmentVariable("OV_BUILD_DIR", QDir::tempPath()) + QLatin1String("/renders");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(editor.grab().toImage().save(folder + QLatin1String("/rkeycuswinctrl.png")));
        // Cancel closes the editor so the modal run returns after the image is saved.
        editor.clickCancel();
    });
}

QTEST_MAIN(TestRKeyCusWinCtrl)
#include "tst_rkeycuswinctrl.moc"
