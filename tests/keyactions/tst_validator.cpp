// Whether a key combination is taken: by the owner of the recorder, by the
// desktop, by the application's menus and actions, in that order, and the
// refusal's texts.

#include <QMainWindow>
#include <QMenuBar>
#include <QShortcut>
#include <QTest>

#include "keyactions/ovkeycodetransformer.h"
#include "keyactions/ovvalidator.h"
#include "platform/sim/simdesktop.h"
#include "platform/stringtable.h"

using namespace keyactions;

namespace {

// Four-bit flags.
constexpr quint64 kCommand = 0x100;
// These are OR-ed together; the expected texts render kCommand | kShift as Ctrl+Shift, so kCommand
// stands for Ctrl here.
constexpr quint64 kShift = 0x200;
// The Export row expects kCommand | kOption to match Ctrl+Alt+E, so Option pairs with Alt.
constexpr quint64 kOption = 0x800;
// The window-shortcut row expects kCommand | kControl to match Ctrl+Meta+K, so Control pairs with
// Meta.
constexpr quint64 kControl = 0x1000;

// Mac key codes.
constexpr qint64 kS = 1, kE = 14, kQ = 12, kK = 40, kSpace = 49, kShiftKey = 56;

// A window with a menu bar: File > Save (Ctrl+S), Save As (Ctrl+Shift+s),
// Export > Image > PNG (Ctrl+Alt+E, disabled), and a shortcut Ctrl+Meta+K.
struct Window
{
    // Each test builds its own Window on the stack, so these shortcuts exist only while that test
    // runs; the rows of menusAndActions_data are written against them.
    Window()
    {
        QMenu *file = window.menuBar()->addMenu(QStringLiteral("&File"));
        file->addAction(QStringLiteral("&Save"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
        // The sequence has a lowercase s, yet the Command+Shift+S row expects a match with "Save
        // As…".
        file->addAction(QStringLiteral("Save &As…"))
            ->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+s")));
        QAction *png
            = file->addMenu(QStringLiteral("Export"))->addMenu(QStringLiteral("Image"))->addAction("PNG");
        png->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+E")));
        // The disabled-item row still expects this action to count as taken, so disabled actions
        // and actions two submenus deep are both searched.
        png->setEnabled(false);
        // The window is the shortcut's parent and so owns it.
        auto *find = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Meta+K")), &window);
        // The refusal quotes this object name as the "menu item" name.
        find->setObjectName(QStringLiteral("Find next"));
    }
    QMainWindow window;
};

} // namespace

class TestValidator : public QObject
{
    Q_OBJECT
private slots:
    void ownerFirst();
    void desktop_data();
    void desktop();
    void menusAndActions_data();
    void menusAndActions();
    void menuAlone();

private:
    // This keyboard is shared by all test functions, so each test that sets desktop shortcuts
    // resets them before it ends.
    platform::sim::SimKeyboard m_keyboard;
    platform::StringTable m_english { { QStringLiteral("en") } };
};

// The owner's answer comes first, with its reason, and it is asked in the
// event form.
void TestValidator::ownerFirst()
{
    Window window;
    // The desktop also claims Q, yet the error below carries the owner's reason, which shows the
    // owner is asked before the desktop.
    m_keyboard.setDesktopShortcuts({ { quint16(kQ), 0x100000 } });
    const OVKeyCodeTransformer transformer(m_keyboard, m_english);
    QList<std::pair<qint64, quint64>> asked;
    QString reason = QStringLiteral("Kept for quitting");
    // The callback records each query, hands back the current reason and claims only Q and S.
    OVValidator validator(transformer, [&](qint64 keyCode, quint64 flags, QString *why) {
        asked.append({ keyCode, flags });
        *why = reason;
        return keyCode == kQ || keyCode == kS;
    });

    std::optional<ShortcutError> error;
    QVERIFY(validator.isKeyCodeAndFlagsTaken(kQ, kCommand, &error));
    // kCommand reaches the owner as 0x100000, the event form of the flags.
    QCOMPARE(asked, (QList<std::pair<qint64, quint64>> { { kQ, 0x100000 } }));
    QCOMPARE(error,
        (ShortcutError { QStringLiteral("The key combination Ctrl+Q can't be used!"),
            QStringLiteral("Kept for quitting"), { QStringLiteral("OK") } }));

    // With an empty reason from the owner, the suggestion falls back to the plain "It's already
    // used".
    reason.clear();
    QVERIFY(validator.isKeyCodeAndFlagsTaken(kS, kCommand | kShift, &error));
    QCOMPARE(error->localizedDescription, QStringLiteral("The key combination Ctrl+Shift+S can't be used!"));
    QCOMPARE(error->localizedRecoverySuggestion, QStringLiteral("It's already used"));
    // Without a place for it, no error is made, and the answer stands.
    QVERIFY(validator.isKeyCodeAndFlagsTaken(kQ, kCommand));
    // This resets the shared keyboard so that later tests see no desktop shortcuts.
    m_keyboard.setDesktopShortcuts({});
}

void TestValidator::desktop_data()
{
    // "known" tells whether the desktop's shortcuts can be asked at all, and "enabled" tells
    // whether its one shortcut is active.
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<qint64>("keyCode");
    QTest::addColumn<quint64>("flags");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("suggestion"); // empty: no error

    // Ctrl+Space is the desktop shortcut set up in desktop(): kSpace with the same event flags as
    // Command.
    const QString used = QStringLiteral(
        "It's already used by a system-wide keyboard shortcut (Ctrl+Space). If you really want to use "
        "this key "
        "combination, most shortcuts can be changed in the keyboard settings of your desktop.");
    QTest::newRow("held by the desktop") << true << true << kSpace << kCommand << true << used;
    // The extra flag is left out of the comparison, so Command plus it still hits Ctrl+Space.
    QTest::newRow("Function is not compared")
        << true << true << kSpace << (kCommand | 0x800000) << true << used;
    // An added Shift makes the modifiers differ, so the combination is free.
    QTest::newRow("other modifiers") << true << true << kSpace << (kCommand | kShift) << false << "";
    QTest::newRow("disabled shortcut") << true << false << kSpace << kCommand << false << "";
    QTest::newRow("desktop cannot be asked") << false << true << kSpace << kCommand << false << "";
    // A key with no string is reported taken without an error while the desktop can be asked, and
    // free when it can't.
    QTest::newRow("key without a string") << true << true << kShiftKey << kCommand << true << "";
    QTest::newRow("key without a string, desktop not asked")
        << false << true << kShiftKey << kCommand << false << "";
}

void TestValidator::desktop()
{
    QFETCH(bool, known);
    QFETCH(bool, enabled);
    QFETCH(qint64, keyCode);
    QFETCH(quint64, flags);
    QFETCH(bool, taken);
    QFETCH(QString, suggestion);
    m_keyboard.setDesktopShortcutsKnown(known);
    // The third field is the shortcut's enabled state, taken from the row.
    m_keyboard.setDesktopShortcuts({ { quint16(kSpace), 0x100000, enabled } });
    const OVKeyCodeTransformer transformer(m_keyboard, m_english);
    OVValidator validator(transformer);
    std::optional<ShortcutError> error;
    QCOMPARE(validator.isKeyCodeAndFlagsTaken(keyCode, flags, &error), taken);
    // An error is made exactly when the row expects a suggestion.
    QCOMPARE(error.has_value(), !suggestion.isEmpty());
    if (error)
        QCOMPARE(error->localizedRecoverySuggestion, suggestion);
    // This restores the shared keyboard for the tests that follow.
    m_keyboard.setDesktopShortcutsKnown(true);
    m_keyboard.setDesktopShortcuts({});
}

void TestValidator::menusAndActions_data()
{
    QTest::addColumn<qint64>("keyCode");
    QTest::addColumn<quint64>("flags");
    QTest::addColumn<QString>("suggestion"); // empty: free

    QTest::newRow("Command+Shift+S") << kS << (kCommand | kShift)
                                     << "It's already used by the menu item \"Save As…\".";
    QTest::newRow("Command+S") << kS << kCommand << "It's already used by the menu item \"Save\".";
    // No item uses Ctrl+Alt+S, so adding Option makes S free.
    QTest::newRow("Command+Option+S is free") << kS << (kCommand | kOption) << "";
    QTest::newRow("S alone is free") << kS << quint64(0) << "";
    QTest::newRow("disabled item two submenus deep")
        << kE << (kCommand | kOption) << "It's already used by the menu item \"PNG\".";
    QTest::newRow("a window's shortcut")
        << kK << (kCommand | kControl) << "It's already used by the menu item \"Find next\".";
    QTest::newRow("Command+K is free") << kK << kCommand << "";
}

void TestValidator::menusAndActions()
{
    QFETCH(qint64, keyCode);
    QFETCH(quint64, flags);
    QFETCH(QString, suggestion);
    Window window;
    const OVKeyCodeTransformer transformer(m_keyboard, m_english);
    OVValidator validator(transformer);
    std::optional<ShortcutError> error;
    // A combination counts as taken exactly when the row gives a suggestion.
    QCOMPARE(validator.isKeyCodeAndFlagsTaken(keyCode, flags, &error), !suggestion.isEmpty());
    QCOMPARE(error.has_value(), !suggestion.isEmpty());
    if (error)
        QCOMPARE(error->localizedRecoverySuggestion, suggestion);
}

// One menu searched alone.
void TestValidator::menuAlone()
{
    QMenu menu;
    menu.addAction(QStringLiteral("Undo"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    const OVKeyCodeTransformer transformer(m_keyboard, m_english);
    OVValidator validator(transformer);
    std::optional<ShortcutError> error;
    // The expected description shows that key code 6 with kCommand renders as Ctrl+Z, the Undo
    // shortcut.
    QVERIFY(validator.isKeyCodeAndFlagsTakenInMenu(6, kCommand, menu.actions(), &error));
    QCOMPARE(error->localizedDescription, QStringLiteral("The key combination Ctrl+Z can't be used!"));
    // This key code with Command is not bound in the menu, so it is free.
    QVERIFY(!validator.isKeyCodeAndFlagsTakenInMenu(16, kCommand, menu.actions(), &error));
    // The menu check alone knows nothing of windows.
    QVERIFY(!validator.isKeyCodeAndFlagsTakenInMenu(kS, kCommand, {}, &error));
}

// QTEST_MAIN supplies main() and the application object that the widgets above need, then runs
// each private slot, feeding the _data rows to their tests.
QTEST_MAIN(TestValidator)
#include "tst_validator.moc"
