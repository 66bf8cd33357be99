// The per-key action editor and its four panes, answered inside their modal
// run as a user would: what the editor shows for a given action, what OK
// hands back (or 0 for an action left incomplete), the hot-key pane's
// refusals, the end on the disconnect notice, the keyboard, and a render of
// each tab.

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "controls/orvanebutton.h"
#include "controls/orvanepopupbutton.h"
#include "controls/orvanetabview.h"
#include "controls/orvanetextfield.h"
#include "keyactions/keycusappviewctrl.h"
#include "keyactions/keycushotviewctrl.h"
#include "keyactions/keycusmouseviewctrl.h"
#include "keyactions/keycusnetviewctrl.h"
#include "keyactions/keycuswinctrl.h"
#include "keyactions/ovkeycodetransformer.h"
#include "keyactions/ovshortcuteditor.h"
#include "platform/sim/simplatform.h"
#include "platform/workspace.h"
#include "store/ovpublicdefine.h"
#include "support_editorrun.h"

using namespace keyactions;
using platform::sim::SimBus;
using platform::sim::SimPlatform;

namespace {

// The Command bit as stored recordings carry it. Key code 40 is the one the editor shows as K, so
// combo(kKeyK, kCommand) reads as Ctrl+K.
constexpr quint64 kCommand = 0x100000;
constexpr qint64 kKeyK = 40;

// Builds a recording in its stored form with only key code and flags. The editor adds "characters"
// itself when it stores its own, as the "a recording, named" case of okBuildsTheAction shows with
// "K".
QVariantMap combo(qint64 keyCode, quint64 flags)
{
    return QVariantMap { { QStringLiteral("keyCode"), keyCode }, { QStringLiteral("modifierFlags"), flags } };
}

// One editor on the simulated platform, with the application's alert
// noted (and `duringAlert` run inside it).
struct Fixture : EditorFixture
{
    Fixture()
    {
        // Each application alert is noted with its parent window, in order. duringAlert then runs
        // while the alert call is still on the stack, which lets disconnectEndsTheRun open a
        // nested loop inside it.
        context.alert = [this](QWidget *window, const QString &text) {
            alerts << text;
            alertWindows << window;
            if (duringAlert)
                duringAlert();
        };
        QVERIFY(dir.isValid());
        // A minimal desktop entry in the temporary directory; Name=Paint is what the application
        // pane takes as the alias once the file is chosen.
        paint = dir.filePath(QStringLiteral("paint.desktop"));
        QFile file(paint);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Paint\nExec=paint\n");
    }

    // Runs the editor; `answer` acts inside its modal run once the start
    // timer has filled it.
    int run(KeyCusWinCtrl &editor, const std::function<void()> &answer)
    {
        return EditorFixture::run(editor, [&] { return editor.runModal(); }, [&] {
            // Advancing the simulated run loop 0.2 s lets whatever the editor scheduled at start
            // fire before answer acts. answer itself has to end the modal run with OK, Cancel or a
            // key, and the tests check leftOpen afterwards.
            sim.runLoop.advance(0.2);
            answer();
        });
    }

    QStringList alerts;
    // Parallel to alerts: entry i is the window the i-th alert was given.
    QList<QWidget *> alertWindows;
    std::function<void()> duringAlert;
    QTemporaryDir dir;
    QString paint;
};

void choose(controls::OrvanePopUpButton *popup, int index)
{
    // Setting the index alone is not a user's choice. Emitting activated as well makes the pane
    // react as to a pick, including refusing it and moving back, as hotKeyPane checks.
    popup->setCurrentIndex(index);
    emit popup->activated(index);
}

KeyCusObject fromDictionary(const QVariantMap &dictionary)
{
    KeyCusObject object;
    // Test rows are written as dictionaries under the store's keys; this turns one into the object
    // the editor takes.
    object.deserialization(dictionary);
    return object;
}

} // namespace

class TestKeyCusWinCtrl : public QObject
{
    Q_OBJECT
private slots:
    void opensOnTheAction_data();
    void opensOnTheAction();
    void okBuildsTheAction();
    void hotKeyPane();
    void hotKeyRecorderRefuses();
    void applicationPane();
    void disconnectEndsTheRun();
    void keyboard();
    void renders_data();
    void renders();
};

void TestKeyCusWinCtrl::opensOnTheAction_data()
{
    QTest::addColumn<QVariantMap>("given"); // empty: no action
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("alias"); // what the field shows ("=KEY": that text)
    QTest::addColumn<bool>("aliasEnabled");
    QTest::addColumn<QVariantMap>("okStores"); // the dictionary OK hands back; empty: result 0

    using namespace store;
    // With nothing given, the editor opens on the application tab with no application chosen, so
    // OK ends the run with 0.
    QTest::newRow("none: application tab, incomplete") << QVariantMap() << 0 << "" << true << QVariantMap();
    // Numbers given as int come back from serialization as quint64, so the expected dictionaries
    // use that type.
    QTest::newRow("application")
        << QVariantMap { { OVCFGPenKeyCus, 0 }, { OVCFGPenKeyCusAlias, "Draw" },
               { OVCFGPenKeyCusAppPath, "/opt/draw.desktop" } }
        << 0 << "Draw" << true
        << QVariantMap { { OVCFGPenKeyCus, quint64(0) }, { OVCFGPenKeyCusAlias, "Draw" },
               { OVCFGPenKeyCusAppPath, "/opt/draw.desktop" } };
    // A listed entry disables the alias field, yet the given alias "Copy" is still what OK stores.
    QTest::newRow("listed hot key")
        << QVariantMap { { OVCFGPenKeyCus, 1 }, { OVCFGPenKeyCusAlias, "Copy" }, { OVCFGPenKeyCusHotKey, 3 } } << 1
        << "Copy" << false
        << QVariantMap { { OVCFGPenKeyCus, quint64(1) }, { OVCFGPenKeyCusAlias, "Copy" },
               { OVCFGPenKeyCusHotKey, quint64(3) } };
    // The alias equals the tab's placeholder: the field shows what the tab
    // selection put there, and OK stores that; the recording nobody touched
    // is handed back as it was given.
    QTest::newRow("recorded, named as the placeholder")
        << QVariantMap { { OVCFGPenKeyCus, 1 }, { OVCFGPenKeyCusAlias, "Hot key" }, { OVCFGPenKeyCusHotKey, 0 },
               { OVCFGPenKeyCusCusHotKey, combo(kKeyK, kCommand) } }
        << 1 << "=OVS_KC_H" << true
        << QVariantMap { { OVCFGPenKeyCus, quint64(1) }, { OVCFGPenKeyCusAlias, "Hot key" },
               { OVCFGPenKeyCusHotKey, quint64(0) }, { OVCFGPenKeyCusCusHotKey, combo(kKeyK, kCommand) } };
    // As in the row above, a given alias equal to the tab's placeholder gives way: the field shows
    // the OVS_KC_IE text, and OK stores "E-mail address" rather than "Open address".
    QTest::newRow("e-mail, named as the placeholder")
        << QVariantMap { { OVCFGPenKeyCus, 2 }, { OVCFGPenKeyCusAlias, "Open address" }, { OVCFGPenKeyCusNet, 1 },
               { OVCFGPenKeyCusURL, "mailto:me@example.org" } }
        << 2 << "=OVS_KC_IE" << true
        << QVariantMap { { OVCFGPenKeyCus, quint64(2) }, { OVCFGPenKeyCusAlias, "E-mail address" },
               { OVCFGPenKeyCusNet, quint64(1) }, { OVCFGPenKeyCusURL, "mailto:me@example.org" } };
    // Kind 3 is not the tab current at first: its pane is made all the same.
    QTest::newRow("mouse")
        << QVariantMap { { OVCFGPenKeyCus, 3 }, { OVCFGPenKeyCusAlias, "Scroll it" }, { OVCFGPenKeyCusMouse, 2 } }
        << 3 << "Scroll it" << true
        << QVariantMap { { OVCFGPenKeyCus, quint64(3) }, { OVCFGPenKeyCusAlias, "Scroll it" },
               { OVCFGPenKeyCusMouse, quint64(2) } };
    // Read as absent: the first tab, and the recorder.
    QTest::newRow("kind past the tabs")
        << QVariantMap { { OVCFGPenKeyCus, 7 }, { OVCFGPenKeyCusAlias, "Seven" } } << 0 << "Seven" << true
        << QVariantMap();
    // Index 45 lies past the list (hotKeyTextKey is null from 40 on), so it is read like entry 0.
    // The alias field is free and shows the OVS_KC_H text, and with nothing recorded OK yields 0.
    QTest::newRow("hot key past the list")
        << QVariantMap { { OVCFGPenKeyCus, 1 }, { OVCFGPenKeyCusHotKey, 45 } } << 1 << "=OVS_KC_H" << true
        << QVariantMap();
}

void TestKeyCusWinCtrl::opensOnTheAction()
{
    QFETCH(QVariantMap, given);
    QFETCH(int, tab);
    QFETCH(QString, alias);
    QFETCH(bool, aliasEnabled);
    QFETCH(QVariantMap, okStores);

    Fixture f;
    KeyCusWinCtrl editor(f.context);
    if (!given.isEmpty())
        editor.setKeyCusObject(fromDictionary(given));
    // These are read inside the modal run and checked after it returns; a failed check inside the
    // lambda would return only from the lambda.
    int selected = -1;
    QString shown;
    bool enabled = false;
    bool paneMade = false;
    const int result = f.run(editor, [&] {
        selected = editor.ibTabView()->indexOfSelectedTabViewItem();
        shown = editor.ibTextField()->text();
        enabled = editor.ibTextField()->isEnabled();
        // Only the pane for the expected tab has to exist, whether or not that tab is the one
        // shown first.
        paneMade = (tab == 0 && editor.keyCusAppViewCtrl()) || (tab == 1 && editor.keyCusHotViewCtrl())
            || (tab == 2 && editor.keyCusNetViewCtrl()) || (tab == 3 && editor.keyCusMouseViewCtrl());
        // The field's placeholder has to follow the selected tab, here the one the given kind
        // chose.
        QCOMPARE(editor.ibTextField()->placeholderText(), editor.placeholderForTab(tab));
        editor.clickOK();
    });
    QVERIFY(!f.leftOpen);
    QCOMPARE(selected, tab);
    QCOMPARE(editor.selectedIndex(), qint64(tab));
    QVERIFY(paneMade);
    // An alias beginning with '=' names a string key: mid(1) drops the '=' and f.t gives its text,
    // so "=OVS_KC_H" compares with that key's text.
    QCOMPARE(shown, alias.startsWith(u'=') ? f.t(qPrintable(alias.mid(1))) : alias);
    QCOMPARE(enabled, aliasEnabled);
    // The result is 1 only when OK accepts a complete action; an empty okStores means 0.
    QCOMPARE(result, okStores.isEmpty() ? 0 : 1);
    if (result == 1)
        QCOMPARE(editor.keyCusObject()->serialization(), okStores);
    QVERIFY(!editor.isVisible());
}

void TestKeyCusWinCtrl::okBuildsTheAction()
{
    using namespace store;
    // Each case gets its own Fixture and editor inside the loop, so nothing one case chose reaches
    // the next.
    struct Case
    {
        const char *name;
        std::function<void(Fixture &, KeyCusWinCtrl &)> act;
        QVariantMap stored; // empty: result 0
    };
    const auto tab = [](KeyCusWinCtrl &e, int index) { e.ibTabView()->selectTabViewItemAtIndex(index); };
    const Case cases[] = {
        { "hot key: entry 0 without a recording is incomplete", [&](Fixture &, KeyCusWinCtrl &e) { tab(e, 1); },
            {} },
        { "hot key: a listed entry",
            [&](Fixture &, KeyCusWinCtrl &e) {
                tab(e, 1);
                choose(e.keyCusHotViewCtrl()->ibPopupBtn(), 3);
            },
            { { OVCFGPenKeyCus, quint64(1) }, { OVCFGPenKeyCusAlias, "Copy" }, { OVCFGPenKeyCusHotKey, quint64(3) } } },
        { "hot key: a recording, named",
            [&](Fixture &, KeyCusWinCtrl &e) {
                tab(e, 1);
                // The recording is set without "characters"; the stored dictionary below has
                // "characters" "K", filled in from key code 40.
                e.keyCusHotViewCtrl()->shortcutEditor()->setObjectValue(combo(kKeyK, kCommand));
                e.ibTextField()->setText(QStringLiteral("Mine"));
            },
            { { OVCFGPenKeyCus, quint64(1) }, { OVCFGPenKeyCusAlias, "Mine" }, { OVCFGPenKeyCusHotKey, quint64(0) },
                { OVCFGPenKeyCusCusHotKey,
                    QVariantMap { { "characters", "K" }, { "keyCode", kKeyK }, { "modifierFlags", kCommand } } } } },
        { "internet: an empty field is the default web address",
            [&](Fixture &, KeyCusWinCtrl &e) { tab(e, 2); },
            { { OVCFGPenKeyCus, quint64(2) }, { OVCFGPenKeyCusAlias, "Web address" }, { OVCFGPenKeyCusNet, quint64(0) },
                { OVCFGPenKeyCusURL, KeyCusNetViewCtrl::defaultAddress(0) } } },
        { "internet: an e-mail address typed, the name cleared",
            [&](Fixture &, KeyCusWinCtrl &e) {
                tab(e, 2);
                // Entry 1 of the internet popup is the e-mail kind; the address field then takes a
                // mailto: address.
                choose(e.keyCusNetViewCtrl()->ibPopupBtn(), 1);
                e.keyCusNetViewCtrl()->ibTextField()->setText(QStringLiteral("mailto:a@b.org"));
                // With the alias field cleared, OK does not store an empty alias: it stores "Open
                // address".
                e.ibTextField()->clear();
            },
            { { OVCFGPenKeyCus, quint64(2) }, { OVCFGPenKeyCusAlias, "Open address" }, { OVCFGPenKeyCusNet, quint64(1) },
                { OVCFGPenKeyCusURL, "mailto:a@b.org" } } },
        { "mouse: always complete",
            [&](Fixture &, KeyCusWinCtrl &e) {
                tab(e, 3);
                // Mouse entry 1 is stored with the alias "Middle click"; no field needs filling
                // for a mouse action to be complete.
                choose(e.keyCusMouseViewCtrl()->ibPopupBtn(), 1);
            },
            { { OVCFGPenKeyCus, quint64(3) }, { OVCFGPenKeyCusAlias, "Middle click" }, { OVCFGPenKeyCusMouse, quint64(1) } } },
        // Only the selected tab's pane counts; the others keep their values.
        { "application chosen, then back from the mouse tab",
            [&](Fixture &f, KeyCusWinCtrl &e) {
                // Answers the next file chooser with f.paint, so it has to come before the Browse
                // click that opens one.
                f.answerChooser(&e, f.paint);
                e.keyCusAppViewCtrl()->ibBrowseBtn()->click();
                // Leaving for the mouse tab and coming back does not lose the chosen application:
                // OK stores the application action with Paint as alias.
                tab(e, 3);
                tab(e, 0);
            },
            { { OVCFGPenKeyCus, quint64(0) }, { OVCFGPenKeyCusAlias, "Paint" }, { OVCFGPenKeyCusAppPath, QString() } } },
    };
    for (const Case &c : cases) {
        Fixture f;
        KeyCusWinCtrl editor(f.context);
        const int result = f.run(editor, [&] {
            c.act(f, editor);
            editor.clickOK();
        });
        QVERIFY2(!f.leftOpen, c.name);
        QVariantMap expected = c.stored;
        if (expected.contains(OVCFGPenKeyCusAppPath))
            expected.insert(OVCFGPenKeyCusAppPath, f.paint);
        // QVERIFY2 names the failing case, since all cases run in one test function.
        QVERIFY2(result == (expected.isEmpty() ? 0 : 1), c.name);
        if (result == 1)
            QVERIFY2(editor.keyCusObject()->serialization() == expected, c.name);
        // None of these choices raises an alert.
        QVERIFY2(f.alerts.isEmpty(), c.name);
    }
}

void TestKeyCusWinCtrl::hotKeyPane()
{
    // The same pane is checked for a pen button and for an express key; only the Shift choice
    // turns out differently.
    for (const bool pen : { true, false }) {
        Fixture f;
        KeyCusWinCtrl editor(f.context);
        editor.setIsPenEnter(pen);
        KeyCusObject given;
        given.keyActCus = KeyCusObject::kHotKey;
        // Both a listed entry (3) and a recording are given; the pane shows entry 3 and keeps the
        // recording for when entry 0 is chosen.
        given.keyActCusHotKey = 3;
        given.customHotKey = combo(kKeyK, kCommand);
        editor.setKeyCusObject(given);
        f.run(editor, [&] {
            KeyCusHotViewCtrl *pane = editor.keyCusHotViewCtrl();
            QCOMPARE(pane->isPenEnter(), pen);
            // Entry 3's display string is Ctrl+C. A listed entry shows in the text field, with the
            // recorder hidden.
            QCOMPARE(pane->ibTextField()->text(), QStringLiteral("Ctrl+C"));
            QVERIFY(pane->ibTextField()->isVisible());
            QVERIFY(!pane->shortcutEditor()->isVisible());
            // Shift alone: refused for a pen button, taken for an express key.
            choose(pane->ibPopupBtn(), 18);
            // A refused choice moves the popup back to the previous entry, 3, and the pane's value
            // stays 3; the alert is parented to the editor.
            QCOMPARE(pane->ibPopupBtn()->currentIndex(), pen ? 3 : 18);
            QCOMPARE(pane->keyActCusHotKey(), quint64(pen ? 3 : 18));
            QCOMPARE(f.alerts, pen ? QStringList { f.t("OVSEReason2") } : QStringList());
            if (pen)
                QCOMPARE(f.alertWindows.value(0), &editor);
            // While a listed entry is chosen, the alias field stays disabled for either kind of
            // button.
            QVERIFY(!editor.ibTextField()->isEnabled());
            // The mouse tab leaves the alias field as the hot-key pane set it.
            editor.ibTabView()->selectTabViewItemAtIndex(3);
            QVERIFY(!editor.ibTextField()->isEnabled());
            editor.ibTabView()->selectTabViewItemAtIndex(1);
            // Entry 0 shows the recorder with the last recording, and frees
            // the alias field.
            choose(pane->ibPopupBtn(), 0);
            QVERIFY(pane->shortcutEditor()->isVisible());
            QVERIFY(!pane->ibTextField()->isVisible());
            // The recording given (key 40 with Command) shows as Ctrl+K, since Command displays as
            // Ctrl.
            QCOMPARE(pane->shortcutEditor()->keyComboString(), std::optional(QStringLiteral("Ctrl+K")));
            QCOMPARE(pane->hotKeyString(0), std::optional(QStringLiteral("Ctrl+K")));
            QCOMPARE(pane->hotKeyString(40), std::nullopt);
            QVERIFY(editor.ibTextField()->isEnabled());
            QCOMPARE(editor.ibTextField()->text(), f.t("OVS_KC_H"));
            editor.clickOK();
        });
        // OK after choosing entry 0 stores index 0 and keeps the recording's key code 40.
        QCOMPARE(editor.keyCusObject()->keyActCusHotKey, quint64(0));
        QCOMPARE(editor.keyCusObject()->customHotKey->value(QStringLiteral("keyCode")), QVariant(kKeyK));
    }
}

void TestKeyCusWinCtrl::hotKeyRecorderRefuses()
{
    Fixture f;
    KeyCusWinCtrl editor(f.context);
    editor.setIsPenEnter(true);
    KeyCusObject given;
    given.keyActCus = KeyCusObject::kHotKey;
    editor.setKeyCusObject(given);
    f.run(editor, [&] {
        OVShortcutEditor *recorder = editor.keyCusHotViewCtrl()->shortcutEditor();
        // The window is made active and the recorder focused, so QTest's key events reach it and
        // recording can start.
        QApplication::setActiveWindow(&editor);
        recorder->setFocus();
        recorder->startRecording();
        QVERIFY(recorder->isEditing());
        // Ctrl is Command: Ctrl+C is what the list offers.
        QTest::keyClick(recorder, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(f.sim.alerts.shown().size(), std::size_t(1));
        // The reason's text is looked for in the message or in the button titles, whichever shows
        // it.
        QVERIFY2(f.sim.alerts.shown().back().message.contains(f.t("OVSEReason"))
                || f.sim.alerts.shown().back().buttons.join(u' ').contains(f.t("OVSEReason")),
            qPrintable(f.sim.alerts.shown().back().message));
        QVERIFY(!editor.keyCusHotViewCtrl()->customHotKey());
        // Ctrl+Shift+C is free.
        QTest::keyClick(recorder, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        // Ctrl+Shift+C is taken as key code 8 with Command and Shift, a combination the preset
        // list accepts.
        QCOMPARE(editor.keyCusHotViewCtrl()->customHotKey()->value(QStringLiteral("keyCode")), QVariant(qint64(8)));
        // Cancel ends the run; its result is not checked here.
        editor.clickCancel();
    });
    QVERIFY(!f.leftOpen);
}

void TestKeyCusWinCtrl::applicationPane()
{
    Fixture f;
    KeyCusWinCtrl editor(f.context);
    const int result = f.run(editor, [&] {
        KeyCusAppViewCtrl *pane = editor.keyCusAppViewCtrl();
        QVERIFY(pane->ibTextField()->text().isEmpty());
        // A chosen file that is no application is refused; the panel's
        // cancel changes nothing.
        const QString notes = f.dir.filePath(QStringLiteral("notes.txt"));
        // An empty file with a .txt name; the pane refuses it with the OVS_AM_NA alert.
        QFile(notes).open(QIODevice::WriteOnly);
        f.answerChooser(&editor, notes);
        pane->clickBrowse();
        QCOMPARE(f.alerts, QStringList { f.t("OVS_AM_NA") });
        // nullopt answers the chooser as cancelled: no path is kept and the alias stays empty.
        f.answerChooser(&editor, std::nullopt);
        pane->clickBrowse();
        QVERIFY(!pane->appPath());
        QCOMPARE(editor.ibTextField()->text(), QString());
        // A desktop entry: its path is kept, its name becomes the alias.
        f.answerChooser(&editor, QStringLiteral("file://") + f.paint);
        pane->clickBrowse();
        QCOMPARE(pane->ibTextField()->text(), f.paint);
        QCOMPARE(editor.ibTextField()->text(), QStringLiteral("Paint"));
        editor.clickOK();
    });
    QCOMPARE(result, 1);
    // The stored action carries both the path and the name read from the desktop entry.
    QCOMPARE(editor.keyCusObject()->appPath, std::optional(f.paint));
    QCOMPARE(editor.keyCusObject()->alias, std::optional(QStringLiteral("Paint")));
}

void TestKeyCusWinCtrl::disconnectEndsTheRun()
{
    Fixture f;
    KeyCusWinCtrl editor(f.context);
    editor.setIsPenEnter(true);
    KeyCusObject given;
    given.keyActCus = KeyCusObject::kHotKey;
    // A pen button on entry 3. Choosing entry 19 (Command) below raises an alert, and duringAlert
    // runs inside it.
    given.keyActCusHotKey = 3;
    editor.setKeyCusObject(given);
    // The notice comes while the editor's own alert runs: the alert ends
    // first, then the editor, with 0.
    QStringList ended;
    // Records the order in which the two dialogs finish.
    connect(&editor, &QDialog::finished, this, [&] { ended << QStringLiteral("editor"); });
    f.duringAlert = [&] {
        // A dialog run on the alert's window gives the alert a modal loop of its own, nested
        // inside the editor's.
        QDialog alert(f.alertWindows.last());
        connect(&alert, &QDialog::finished, this, [&] { ended << QStringLiteral("alert"); });
        // Posted from a zero timer owned by the dialog, the notice is sent once alert.exec's loop
        // is running, and not at all if the dialog is gone first.
        QTimer::singleShot(0, &alert, [&] { f.sim.local.post(store::OVUI_DeviceDisconnect_Hide_Noti); });
        alert.exec();
    };
    bool stillRunning = false;
    const int result = f.run(editor, [&] {
        choose(editor.keyCusHotViewCtrl()->ibPopupBtn(), 19);
        // Read right after the choice returns: by then the notice has closed the editor.
        stillRunning = editor.isVisible();
    });
    // The inner loop ends first, so the alert finishes before the editor.
    QCOMPARE(ended, (QStringList { QStringLiteral("alert"), QStringLiteral("editor") }));
    QVERIFY(!stillRunning);
    QVERIFY(!f.leftOpen);
    QCOMPARE(result, 0);
    QVERIFY(!editor.isVisible());
    // The action is either absent or the one given: the refused choice did not change it.
    QVERIFY(!editor.keyCusObject() || editor.keyCusObject() == given);
    // The notice from the bus comes later, and finds nothing running.
    f.sim.runLoop.drain();
}

void TestKeyCusWinCtrl::keyboard()
{
    Fixture f;
    // Escape should end the run with 0 and Return with 1. One Fixture serves both, each with a
    // fresh editor.
    for (const auto &[key, expected] : { std::pair(Qt::Key_Escape, 0), std::pair(Qt::Key_Return, 1) }) {
        KeyCusWinCtrl editor(f.context);
        // key is copied by an init-capture because a structured binding cannot be captured
        // directly before C++20.
        const int result = f.run(editor, [&, key = key] {
            // The mouse tab is chosen because a mouse action is always complete, so Return's OK
            // gives 1.
            editor.ibTabView()->selectTabViewItemAtIndex(3);
            QApplication::setActiveWindow(&editor);
            editor.ibTextField()->setFocus();
            QTest::keyClick(editor.ibTextField(), key);
        });
        QVERIFY(!f.leftOpen);
        QCOMPARE(result, expected);
    }
}

void TestKeyCusWinCtrl::renders_data()
{
    QTest::addColumn<QVariantMap>("given");
    using namespace store;
    QTest::newRow("application") << QVariantMap { { OVCFGPenKeyCus, 0 }, { OVCFGPenKeyCusAlias, "Paint" },
        { OVCFGPenKeyCusAppPath, "/usr/share/applications/paint.desktop" } };
    QTest::newRow("hotkey") << QVariantMap { { OVCFGPenKeyCus, 1 }, { OVCFGPenKeyCusAlias, "Copy" },
        { OVCFGPenKeyCusHotKey, 3 } };
    // No alias is given, so this row renders with whatever the editor puts in the field.
    QTest::newRow("recorder") << QVariantMap { { OVCFGPenKeyCus, 1 }, { OVCFGPenKeyCusHotKey, 0 },
        { OVCFGPenKeyCusCusHotKey, combo(kKeyK, kCommand) } };
    QTest::newRow("internet") << QVariantMap { { OVCFGPenKeyCus, 2 }, { OVCFGPenKeyCusNet, 0 } };
    QTest::newRow("mouse") << QVariantMap { { OVCFGPenKeyCus, 3 }, { OVCFGPenKeyCusMouse, 2 } };
}

void TestKeyCusWinCtrl::renders()
{
    QFETCH(QVariantMap, given);
    Fixture f;
    KeyCusWinCtrl editor(f.context);
    editor.setKeyCusObject(fromDictionary(given));
    f.run(editor, [&] {
        // Waits until the window is shown on screen, so grab() captures what was drawn.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Every control is found by role and name.
        const QList<QWidget *> controls = editor.findChildren<QWidget *>();
        for (QWidget *control : controls) {
            // Hidden widgets, labels and widgets with no focus policy (Qt::NoFocus is 0) are
            // skipped: only controls a user can reach must have a name.
            if (!control->isVisible() || qobject_cast<QLabel *>(control) || !control->focusPolicy())
                continue;
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(control);
            QVERIFY2(node && !node->text(QAccessible::Name).isEmpty(),
                qPrintable(QLatin1String(control->metaObject()->className()) + u' ' + control->objectName()));
        }
        // Images go under $OV_BUILD_DIR/renders, or under renders in the temporary directory when
        // that variable is unset. Each is named after its data row, e.g. keycuswinctrl-hotkey.png.
        const QString folder
            = qEnvironmentVariable("OV_BUILD_DIR", QDir::tempPath()) + QLatin1String("/renders");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(editor.grab().toImage().save(
            folder + QLatin1String("/keycuswinctrl-") + QLatin1String(QTest::currentDataTag()) + ".png"));
        editor.clickCancel();
    });
}

// QTEST_MAIN, unlike the GUI-less preset-list test, makes the QApplication that widgets need.
QTEST_MAIN(TestKeyCusWinCtrl)
#include "tst_keycuswinctrl.moc"
