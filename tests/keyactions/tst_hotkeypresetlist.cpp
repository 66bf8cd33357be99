// The hot-key pane's list: its order, text keys and display strings, and
// which recorded combinations the pane refuses.

#include <QTest>

#include "keyactions/hotkeypresetlist.h"

using namespace keyactions;

namespace {
// Modifier bits for the flags argument of hotKeyRefusal; rows OR them together, so Command with
// Shift is 0x100000 | 0x20000 = 0x120000.
constexpr quint64 kShift = 0x20000;
constexpr quint64 kControl = 0x40000;
constexpr quint64 kOption = 0x80000;
constexpr quint64 kCommand = 0x100000;
} // namespace

class TestHotKeyPresetList : public QObject
{
    Q_OBJECT
private slots:
    void entries_data();
    void entries();
    void refusal_data();
    void refusal();
};

void TestHotKeyPresetList::entries_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("textKey");
    QTest::addColumn<QString>("display");

    // Index 0 displays as an empty string. Rows 17 to 20 show the modifier entries under this
    // desktop's key names: Control as Super, Command as Ctrl, Option as Alt.
    QTest::newRow("0 the recorder") << 0 << "OVHK_Custom" << "";
    QTest::newRow("1 close") << 1 << "OVHK_CloseWindow" << "Ctrl+W";
    QTest::newRow("7 zoom in") << 7 << "OVHK_ZoomIn" << "Ctrl++";
    QTest::newRow("12 right") << 12 << "OVHK_RightArrow" << QString::fromUtf8("\u2192");
    QTest::newRow("17 control is Super") << 17 << "OVHK_Control" << "Super";
    QTest::newRow("18 shift") << 18 << "OVHK_Shift" << "Shift";
    QTest::newRow("19 command is Ctrl") << 19 << "OVHK_Command" << "Ctrl";
    QTest::newRow("20 option is Alt") << 20 << "OVHK_Option" << "Alt";
    QTest::newRow("23 hand") << 23 << "OVHK_Hand" << "Space";
    QTest::newRow("25 page down") << 25 << "OVHK_PageDown" << QString::fromUtf8("\u21DF");
    QTest::newRow("27 backward") << 27 << "OVHK_Backwrad" << "Ctrl+[";
    // U+FE0E is the Unicode text-presentation selector, so Enter's display string is the arrow
    // followed by it: two code units in all.
    QTest::newRow("29 enter as text") << 29 << "OVHK_Enter" << QString::fromUtf8("\u21A9\uFE0E");
    QTest::newRow("32 escape") << 32 << "OVHK_Esc" << QString::fromUtf8("\u238B");
    QTest::newRow("36 new layer") << 36 << "OVHK_NewLayer" << "Ctrl+Shift+N";
    QTest::newRow("39 rectangle") << 39 << "OVHK_RectangleTool" << "U";
}

void TestHotKeyPresetList::entries()
{
    QFETCH(int, index);
    QFETCH(QString, textKey);
    QFETCH(QString, display);

    // The display string is compared inside std::optional, so index 0's empty string still counts
    // as present, which index 40 below does not.
    QCOMPARE(hotKeyTextKey(index), textKey);
    QCOMPARE(hotKeyDisplayString(quint64(index)), std::optional(display));
    // Past the list: nothing.
    QVERIFY(!hotKeyDisplayString(40));
    // Every row also checks both ends of the list. 40 is one past the last entry (39) and -1 is
    // below the first; both give a null QString, not just an empty one.
    QVERIFY(hotKeyTextKey(40).isNull());
    QVERIFY(hotKeyTextKey(-1).isNull());
}

void TestHotKeyPresetList::refusal_data()
{
    // A pen button and an express key can be refused for the same key with different reasons: key
    // code 56 with Shift gives OVSEReason for an express key and OVSEReason2 for a pen.
    QTest::addColumn<bool>("pen");
    QTest::addColumn<qint64>("keyCode");
    QTest::addColumn<quint64>("flags");
    QTest::addColumn<QString>("reason"); // empty: accepted

    QTest::newRow("Command-C") << false << qint64(8) << kCommand << "OVSEReason";
    QTest::newRow("Command-Option-C") << false << qint64(8) << (kCommand | kOption) << "OVSEReason";
    QTest::newRow("Command-Control-keypad +") << false << qint64(69) << (kCommand | kControl) << "OVSEReason";
    // Adding Shift frees Command-C, while Command-Shift-N, which list entry 36 shows as
    // Ctrl+Shift+N, stays refused.
    QTest::newRow("Command-Shift-C") << false << qint64(8) << (kCommand | kShift) << "";
    QTest::newRow("Command-Shift-N") << false << qint64(45) << (kCommand | kShift) << "OVSEReason";
    QTest::newRow("Command-K") << false << qint64(40) << kCommand << "";
    QTest::newRow("B") << false << qint64(11) << quint64(0) << "OVSEReason";
    QTest::newRow("Shift-B") << false << qint64(11) << kShift << "OVSEReason";
    QTest::newRow("Control-Page Down") << false << qint64(121) << kControl << "OVSEReason";
    QTest::newRow("Control-Option-K") << false << qint64(40) << (kControl | kOption) << "";
    QTest::newRow("Shift key, express key") << false << qint64(56) << kShift << "OVSEReason";
    QTest::newRow("Shift key, pen") << true << qint64(56) << kShift << "OVSEReason2";
    QTest::newRow("Command key with Command, pen") << true << qint64(55) << kCommand << "OVSEReason2";
    QTest::newRow("Option key, pen") << true << qint64(58) << quint64(0) << "OVSEReason2";
    QTest::newRow("Control key, pen") << true << qint64(59) << quint64(0) << "OVSEReason";
    QTest::newRow("F5, pen") << true << qint64(96) << quint64(0) << "";
}

void TestHotKeyPresetList::refusal()
{
    QFETCH(bool, pen);
    QFETCH(qint64, keyCode);
    QFETCH(quint64, flags);
    QFETCH(QString, reason);

    // An absent reason becomes a null QString, which compares equal to the empty reason column of
    // accepted rows.
    const std::optional<QLatin1String> refused = hotKeyRefusal(pen, keyCode, flags);
    QCOMPARE(refused ? QString(*refused) : QString(), reason);
}

// No widget is made, so a QCoreApplication is enough here.
QTEST_GUILESS_MAIN(TestHotKeyPresetList)
#include "tst_hotkeypresetlist.moc"
