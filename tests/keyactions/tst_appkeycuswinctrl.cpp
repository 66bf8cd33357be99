// The per-application windows answered inside their modal runs as a user
// would, over one device's configuration: what they load, what Add, Remove,
// a key's editor and Default change, that OK alone writes the whole set
// (and nothing once the device has gone), the refusals, the end on the
// disconnect notice (the inner editor first), and a render of each.

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "controls/orvanebutton.h"
#include "controls/orvanepopupbutton.h"
#include "controls/orvanetabview.h"
#include "controls/orvanetextfield.h"
#include "keyactions/appkeycuswinctrl.h"
#include "keyactions/keycusmouseviewctrl.h"
#include "keyactions/keycuswinctrl.h"
#include "keyactions/ovkeycodetransformer.h"
#include "keyactions/ovshortcuteditor.h"
#include "keyactions/rkeycuswinctrl.h"
#include "platform/sim/simplatform.h"
#include "platform/strings.h"
#include "platform/workspace.h"
#include "store/ovmodels.h"
#include "store/ovpublicdefine.h"
#include "support_editorrun.h"

using namespace keyactions;
using platform::sim::SimBus;
using platform::sim::SimPlatform;
using namespace store;

namespace {

// The file is not closed here; QFile closes and flushes it when it goes out of scope at the end of
// the helper.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// One device's configuration in memory, with every write noted.
struct Device
{
    // Keys join category and key with a slash, the same form as kBoardOptions and kWheelOptions.
    QVariantMap values; // "category/key" -> value
    // Each successful update is recorded in order, so tests can check both how many writes
    // happened and what each one held.
    QList<QPair<QString, QVariant>> writes;
    // Once set, update refuses and records nothing, the way a device that has been disconnected
    // would.
    bool gone = false;

    // The lambdas capture this, so the Device must outlive the configuration and every window
    // built on it.
    DeviceConfiguration configuration(const QString &devKey)
    {
        DeviceConfiguration c;
        c.devKey = devKey;
        c.query = [this](const QString &category, const QString &key) {
            // A key that was never stored gives an invalid QVariant.
            return values.value(category + u'/' + key);
        };
        c.update = [this](const QString &category, const QString &key, const QVariant &value) {
            // Returns false before storing anything, so neither values nor writes change once the
            // device is gone.
            if (gone)
                return false;
            values.insert(category + u'/' + key, value);
            writes.append({ category + u'/' + key, value });
            return true;
        };
        return c;
    }
};

// Each Fixture has its own temporary XDG folders holding five installed applications, and it
// records alerts instead of showing them.
struct Fixture : EditorFixture
{
    Fixture()
    {
        QVERIFY(dir.isValid());
        // The variables are set before any window is built, because entries and icons are looked
        // up through them.
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("home")).toUtf8());
        qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("system")).toUtf8());
        // Each name gets an entry, a title with a capital first letter, a StartupWMClass of title
        // plus "-class", and a 48x48 icon; "paint" gives "Paint" and "Paint-class".
        for (const char *name : { "paint", "notes", "draw", "mail", "web" }) {
            const QString id = QLatin1String(name);
            const QString title = id.left(1).toUpper() + id.mid(1);
            write(app(id),
                "[Desktop Entry]\nType=Application\nName=" + title.toUtf8() + "\nExec=/usr/bin/" + name
                    + "\nIcon=" + name + "\nStartupWMClass=" + title.toUtf8() + "-class\n");
            const QString icon = dir.filePath(QStringLiteral("system/icons/hicolor/48x48/apps/") + id + ".png");
            QDir().mkpath(QFileInfo(icon).path());
            QImage picture(48, 48, QImage::Format_RGB32);
            // The hue is qHash(id) % 360, a value from 0 to 359 that depends on the name, so each
            // icon gets a solid colour picked by its name.
            picture.fill(QColor::fromHsv(int(qHash(id) % 360), 150, 200));
            QVERIFY(picture.save(icon));
        }
        // Each alert's text is recorded, and duringAlert, when set, runs at the moment the alert
        // would be showing.
        context.alert = [this](QWidget *, const QString &text) {
            alerts << text;
            if (duringAlert)
                duringAlert();
        };
    }

    QString app(const QString &id) const
    {
        return dir.filePath(QStringLiteral("system/applications/") + id + QStringLiteral(".desktop"));
    }
    // The window's runModal is the run step and answer acts inside it; the window's result code is
    // returned.
    int run(AppKeyCusWinCtrl &window, const std::function<void()> &answer)
    {
        return EditorFixture::run(window, [&] { return window.runModal(); }, answer);
    }

    // Answers the next editor the window opens inside its run.
    template <class Editor> void answerEditor(QWidget *window, std::function<void(Editor &)> act)
    {
        // A zero timer fires once the event loop turns, which is after the window has opened the
        // editor and entered its nested run; using window as the context drops the call if the
        // window is gone by then.
        QTimer::singleShot(0, window, [window, act] {
            // The editor is looked for among the window's children.
            Editor *editor = window->findChild<Editor *>();
            QVERIFY(editor);
            act(*editor);
        });
    }

    QTemporaryDir dir;
    Device device;
    QStringList alerts;
    std::function<void()> duringAlert;
};

// These are the keys under which Device stores the two options dictionaries and records their
// writes.
const QString kBoardOptions = QString(OVCFGBKApp) + u'/' + OVCFGBKAppOptions;
const QString kWheelOptions = QString(OVCFGRKApp) + u'/' + OVCFGRKAppOptions;

// Builds the record for a key set to a mouse action, with its alias, in the form the window stores
// and the tests compare.
QVariantMap mouseAction(const QString &alias, quint64 action)
{
    return QVariantMap { { OVCFGPenKeyCus, quint64(3) }, { OVCFGPenKeyCusAlias, alias },
        { OVCFGPenKeyCusMouse, action } };
}

// Key buttons are numbered from 1, so titles(window, 3) reads buttons 1, 2 and 3.
QStringList titles(const AppKeyCusWinCtrl &window, int count)
{
    QStringList out;
    for (int n = 1; n <= count; ++n)
        out << window.keyButton(n)->text();
    return out;
}

} // namespace

// Registers Model as a metatype so it can be a QTest data column in renders_data.
Q_DECLARE_METATYPE(store::Model)

class TestAppKeyCusWinCtrl : public QObject
{
    Q_OBJECT
private slots:
    void loadsAndEdits();
    void addRefusesAndRemoves();
    void oneNameOneApplication();
    void gamesOfOneLauncher();
    void cancelAndGoneWriteNothing();
    void wheelWindow();
    void disconnectEndsInnerFirst();
    void pictures();
    void renders_data();
    void renders();
    void namesAndIcons_data();
    void namesAndIcons();
};

void TestAppKeyCusWinCtrl::loadsAndEdits()
{
    Fixture f;
    // Stored: one set under its window class, one whose entry is gone; a
    // record that is no dictionary reads as none.
    f.device.values.insert(kBoardOptions,
        QVariantMap { { "Paint-class",
                          QVariantMap { { OVCFGBKAppICNS, "/nowhere.png" },
                              { OVCFGBoardKey1Cus, mouseAction("Scroll", 2) }, { OVCFGBoardKey2Cus, "junk" } } },
            { "Gone-class", QVariantMap { { OVCFGBoardKey3Cus, mouseAction("Mid", 1) } } } });
    // A TevraM board has eight keys.
    BoardKeyCusWinCtrl window(f.context, f.device.configuration(devKeyFor(Model::TevraM)));
    QCOMPARE(window.keyCount(), 8);
    const int result = f.run(window, [&] {
        // QVariantMap keeps its keys sorted, so "Gone-class" comes before "Paint-class"; the first
        // has no installed entry and shows its stored name, while the second shows the title of
        // the entry with that class.
        QCOMPARE(window.imageBrowser()->count(), 2);
        QCOMPARE(window.imageBrowser()->item(0)->text(), QStringLiteral("Gone-class"));
        QCOMPARE(window.imageBrowser()->item(1)->text(), QStringLiteral("Paint"));
        // The last one is selected.
        QCOMPARE(window.selectedIndex(), 1);
        // Key 1 shows its stored alias; key 2's record "junk" is not a dictionary, so it shows the
        // default title like key 3.
        QCOMPARE(titles(window, 3), (QStringList { "Scroll", f.t("OVS_BK_T2"), f.t("OVS_BK_T3") }));
        // Never without a selection while there are applications.
        window.imageBrowser()->clearSelection();
        QCOMPARE(window.selectedIndex(), 1);
        window.imageBrowser()->setCurrentRow(0);
        QCOMPARE(titles(window, 3), (QStringList { f.t("OVS_BK_T1"), f.t("OVS_BK_T2"), "Mid" }));

        // Key 2 of "Gone-class" through the per-key editor: mouse tab, OK.
        f.answerEditor<KeyCusWinCtrl>(&window, [&](KeyCusWinCtrl &editor) {
            f.sim.runLoop.advance(0.2);
            QVERIFY(!editor.isPenEnter());
            editor.ibTabView()->selectTabViewItemAtIndex(3);
            editor.ibTextField()->setText(QStringLiteral("Dbl"));
            editor.clickOK();
        });
        // clickKey opens the editor in a nested run, the queued answer acts inside it, and
        // clickKey returns only after the editor has closed.
        window.clickKey(2);
        QCOMPARE(window.keyButton(2)->text(), QStringLiteral("Dbl"));
        // An editor cancelled changes nothing.
        f.answerEditor<KeyCusWinCtrl>(&window, [](KeyCusWinCtrl &editor) { editor.clickCancel(); });
        window.clickKey(3);
        QCOMPARE(window.keyButton(3)->text(), QStringLiteral("Mid"));
        // The editors change only the window's copy; nothing reaches the device before the
        // window's OK.
        QVERIFY(f.device.writes.isEmpty());
        // Default clears the other one's records.
        window.imageBrowser()->setCurrentRow(1);
        window.clickDefault();
        // After Default, Paint's keys show their default titles again.
        QCOMPARE(titles(window, 2), (QStringList { f.t("OVS_BK_T1"), f.t("OVS_BK_T2") }));
        window.clickOK();
    });
    QVERIFY(!f.leftOpen);
    // OK ends the run with 1, as Cancel ends it with 0.
    QCOMPARE(result, 1);
    // One write, the whole dictionary.
    QCOMPARE(f.device.writes.size(), 1);
    QCOMPARE(f.device.writes.first().first, kBoardOptions);
    // Default drops Paint's key records, "junk" included, but keeps its icon record; the mouse
    // action chosen in the editor was saved with 0.
    const QVariantMap expected { { "Gone-class",
                                     QVariantMap { { OVCFGBoardKey2Cus, mouseAction("Dbl", 0) },
                                         { OVCFGBoardKey3Cus, mouseAction("Mid", 1) } } },
        { "Paint-class", QVariantMap { { OVCFGBKAppICNS, "/nowhere.png" } } } };
    QCOMPARE(f.device.writes.first().second.toMap(), expected);
}

void TestAppKeyCusWinCtrl::addRefusesAndRemoves()
{
    Fixture f;
    // A KalverinS board has six keys, as the titles check below shows.
    BoardKeyCusWinCtrl window(f.context, f.device.configuration(devKeyFor(Model::KalverinS)));
    f.run(window, [&] {
        // A key without an application.
        window.clickKey(1);
        // Clicking a key while no application is listed only alerts.
        QCOMPARE(f.alerts, QStringList { f.t("OVS_AM_AA") });
        f.alerts.clear();
        // No application: refused, nothing added.
        const QString text = f.dir.filePath(QStringLiteral("readme.txt"));
        write(text, "hello");
        // The chooser is answered with a plain text file, which is no application, so Add must
        // refuse it.
        f.answerChooser(&window, text);
        window.clickAdd();
        QCOMPARE(f.alerts, QStringList { f.t("OVS_AM_NA") });
        QCOMPARE(window.appSets().size(), std::size_t(0));
        f.alerts.clear();
        // Four applications, one of them twice.
        for (const char *id : { "paint", "notes", "paint", "draw", "mail" }) {
            f.answerChooser(&window, f.app(QLatin1String(id)));
            window.clickAdd();
        }
        QVERIFY(f.alerts.isEmpty());
        // The second "paint" is the application already listed, so it is skipped without an alert,
        // and four sets remain.
        QCOMPARE(window.appSets().size(), std::size_t(4));
        QCOMPARE(window.appSets().back().name, QStringLiteral("Mail-class"));
        QCOMPARE(window.appSets().back().title, QStringLiteral("Mail"));
        QVERIFY(window.appSets().back().path->endsWith(QLatin1String("/mail.png")));
        // The application just added becomes the selected one.
        QCOMPARE(window.selectedIndex(), 3);
        // A fifth: the alert, and no panel.
        const int panels = f.sim.filePanels.shownCount();
        // Four applications is the limit here, so the fifth Add alerts before any file panel is
        // shown, which leaves the panel count unchanged.
        window.clickAdd();
        QCOMPARE(f.alerts, QStringList { f.t("OVS_AM_OF") });
        QCOMPARE(f.sim.filePanels.shownCount(), panels);
        // Removing each: the last one selected after each; none left, the
        // default titles.
        window.imageBrowser()->setCurrentRow(1);
        window.clickRemove();
        QCOMPARE(window.appSets().size(), std::size_t(3));
        // Removing row 1, "Notes", moves "Draw" up to index 1, and the selection moves to the last
        // row, index 2.
        QCOMPARE(window.appSets().at(1).name, QStringLiteral("Draw-class"));
        QCOMPARE(window.selectedIndex(), 2);
        // Each remove takes the selected row, which is always the last one, until none are left.
        for (int i = 0; i < 3; ++i)
            window.clickRemove();
        QCOMPARE(window.imageBrowser()->count(), 0);
        QCOMPARE(titles(window, 6), (QStringList { f.t("OVS_BK_T1"), f.t("OVS_BK_T2"), f.t("OVS_BK_T3"),
                                        f.t("OVS_BK_T4"), f.t("OVS_BK_T5"), f.t("OVS_BK_T6") }));
        window.clickOK();
    });
    QVERIFY(!f.leftOpen);
    // No application left: an empty dictionary.
    QCOMPARE(f.device.writes.size(), 1);
    // With no applications, OK still writes, and the value written is an empty dictionary.
    QCOMPARE(f.device.writes.first().second, QVariant(QVariantMap()));
}

// The driver tells applications apart by the stored name alone: a second
// application under a listed name (ignoring case) is refused with the reason,
// the same application from another channel is the one listed; a set is
// titled by the entry of its own icon.
void TestAppKeyCusWinCtrl::oneNameOneApplication()
{
    Fixture f;
    // Writes an entry under the given file name, with its own title, window class and icon name.
    const auto entry = [&](const char *file, const char *name, const char *wmClass, const char *icon) {
        write(f.app(QLatin1String(file)),
            QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=/usr/bin/" + file
                + "\nIcon=" + icon + "\nStartupWMClass=" + wmClass + "\n");
    };
    // "Paint Pro" has exactly the class of Paint but is another application, so it must be
    // refused.
    entry("paintpro", "Paint Pro", "Paint-class", "web");
    // "PAINT-CLASS" differs from "Paint-class" only in case, but the entry is also named "Paint",
    // like the listed one, so it counts as the same application and is skipped without an alert.
    entry("paint-other", "Paint", "PAINT-CLASS", "mail");
    // A name with what looks like a placeholder is shown as it is.
    entry("paint-odd", "Paint 2%1", "paint-Class", "mail");
    BoardKeyCusWinCtrl window(f.context, f.device.configuration(devKeyFor(Model::TevraM)));
    f.run(window, [&] {
        for (const char *id : { "paint", "paintpro", "paint-other", "paint-odd" }) {
            f.answerChooser(&window, f.app(QLatin1String(id)));
            window.clickAdd();
        }
        const QString reason = f.t("OVS_AM_SI");
        // Each reason is filled with the refused title, its class and the listed title; "Paint
        // 2%1" is shown as it is and never filled in again.
        QCOMPARE(f.alerts,
            (QStringList { platform::formatText(reason, { "Paint Pro", "Paint-class", "Paint" }),
                platform::formatText(reason, { "Paint 2%1", "paint-Class", "Paint" }) }));
        QCOMPARE(window.appSets().size(), std::size_t(1));
        QCOMPARE(window.appSets().front().title, QStringLiteral("Paint"));
        window.clickCancel();
    });

    // The stored icon is web.png, the icon of "Paint Pro", so the reopened window titles the set
    // with that entry rather than with Paint.
    f.device.values.insert(kBoardOptions,
        QVariantMap { { "Paint-class",
            QVariantMap { { OVCFGBKAppICNS, f.dir.filePath(QStringLiteral("system/icons/hicolor/48x48/apps/web.png")) } } } });
    BoardKeyCusWinCtrl reopened(f.context, f.device.configuration(devKeyFor(Model::TevraM)));
    f.run(reopened, [&] {
        QCOMPARE(reopened.imageBrowser()->item(0)->text(), QStringLiteral("Paint Pro"));
        reopened.clickCancel();
    });
}

// Two games of one launcher are two applications, each stored under the
// name its windows carry, none under the launcher's.
void TestAppKeyCusWinCtrl::gamesOfOneLauncher()
{
    Fixture f;
    const auto entry = [&](const char *file, const char *name, const char *exec) {
        write(f.app(QLatin1String(file)),
            QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" + exec + "\n");
    };
    // None of these entries has a StartupWMClass, so each name comes from what the launcher runs:
    // the game number for the first two, the jar file for the others.
    entry("portal2", "Portal 2", "steam steam://rungameid/620");
    entry("halflife2", "Half-Life 2", "steam steam://rungameid/220");
    entry("pixelitor", "Pixelitor", "java -jar /opt/pixelitor/pixelitor.jar %f");
    entry("jabref", "JabRef", "/usr/bin/java -jar /opt/jabref/JabRef.jar %U");
    BoardKeyCusWinCtrl window(f.context, f.device.configuration(devKeyFor(Model::TevraM)));
    f.run(window, [&] {
        for (const char *id : { "portal2", "halflife2", "pixelitor", "jabref" }) {
            f.answerChooser(&window, f.app(QLatin1String(id)));
            window.clickAdd();
        }
        QCOMPARE(f.alerts, QStringList());
        window.clickOK();
    });
    QCOMPARE(f.device.writes.size(), 1);
    // Map keys are sorted by character code, so the capital "J" of "JabRef.jar" comes before the
    // lowercase names; 620 is stored as "steam_app_620", not under the launcher.
    QCOMPARE(f.device.writes.first().second.toMap().keys(),
        (QStringList { "JabRef.jar", "pixelitor.jar", "steam_app_220", "steam_app_620" }));
}

void TestAppKeyCusWinCtrl::cancelAndGoneWriteNothing()
{
    // One pass cancels and one presses OK after the device is gone; in both, nothing may be
    // written.
    for (const bool cancel : { true, false }) {
        Fixture f;
        BoardKeyCusWinCtrl window(f.context, f.device.configuration(devKeyFor(Model::TevraM)));
        const int result = f.run(window, [&] {
            for (const char *id : { "paint", "notes" }) {
                f.answerChooser(&window, f.app(QLatin1String(id)));
                window.clickAdd();
            }
            if (cancel) {
                window.clickCancel();
            } else {
                // The device went while the window was open.
                f.device.gone = true;
                window.clickOK();
            }
        });
        QVERIFY(!f.leftOpen);
        // Even with the device gone, OK ends the run with 1; only the write fails.
        QCOMPARE(result, cancel ? 0 : 1);
        QVERIFY(f.device.writes.isEmpty());
        // The stored values are untouched as well, not only the record of writes.
        QVERIFY(!f.device.values.contains(kBoardOptions));
    }
}

void TestAppKeyCusWinCtrl::wheelWindow()
{
    Fixture f;
    // A KalverinM wheel window has ten slots and its own picture.
    WheelKeyCusWinCtrl window(f.context, f.device.configuration(devKeyFor(Model::KalverinM)));
    QCOMPARE(window.keyCount(), 10);
    QCOMPARE(window.pictureName(), QStringLiteral("WheelKeyKalverinM"));
    bool openAfterNotice = false;
    f.run(window, [&] {
        f.answerChooser(&window, f.app(QStringLiteral("draw")));
        window.clickAdd();
        // Slot 4 through the wheel-function editor; Command-C is taken here.
        f.answerEditor<RKeyCusWinCtrl>(&window, [](RKeyCusWinCtrl &editor) {
            // The shortcut is set directly on the right-hand editor before OK.
            editor.shortcutEditorRightHand()->setObjectValue(
                QVariantMap { { "keyCode", qint64(8) }, { "modifierFlags", quint64(0x100000) } });
            editor.clickOK();
        });
        window.clickKey(4);
        // An empty name is the placeholder.
        QCOMPARE(window.keyButton(4)->text(), f.t("OVS_RK_P"));
        // The wheel window stays open on the disconnect notice.
        f.sim.local.post(OVUI_DeviceDisconnect_Hide_Noti);
        // Read right after the notice is posted, while the window is still running.
        openAfterNotice = window.isVisible();
        window.clickOK();
    });
    QVERIFY(openAfterNotice);
    QCOMPARE(f.device.writes.size(), 1);
    QCOMPARE(f.device.writes.first().first, kWheelOptions);
    const QVariantMap set = f.device.writes.first().second.toMap().value("Draw-class").toMap();
    // The stored value OVCFGRKAppCur is expected to be 1.
    QCOMPARE(set.value(OVCFGRKAppCur), QVariant(qint64(1)));
    QVERIFY(set.value(OVCFGRKAppICNS).toString().endsWith(QLatin1String("/draw.png")));
    // Slot 4's function holds the placeholder alias and the clockwise shortcut only; no
    // counter-clockwise record is written.
    const QVariantMap function = set.value(cusKey(OVCFGWheelKeyN(4))).toMap();
    QCOMPARE(function.value(OVCFGRKeyCusAlias).toString(), f.t("OVS_RK_P"));
    QCOMPARE(function.value(OVCFGRKeyCusCusCWHK).toMap().value("keyCode"), QVariant(qint64(8)));
    QVERIFY(!function.contains(OVCFGRKeyCusCusCCWHK));
}

// The notice posted while the per-key editor is open ends that editor first and the window after
// it, both as cancelled.
void TestAppKeyCusWinCtrl::disconnectEndsInnerFirst()
{
    Fixture f;
    BoardKeyCusWinCtrl window(f.context, f.device.configuration(devKeyFor(Model::TevraM)));
    QStringList ended;
    // Each window's finished signal appends to ended, so the order of the two ends can be checked.
    connect(&window, &QDialog::finished, this, [&] { ended << QStringLiteral("window"); });
    const int result = f.run(window, [&] {
        f.answerChooser(&window, f.app(QStringLiteral("paint")));
        window.clickAdd();
        f.answerEditor<KeyCusWinCtrl>(&window, [&](KeyCusWinCtrl &editor) {
            connect(&editor, &QDialog::finished, this, [&] { ended << QStringLiteral("editor"); });
            // Posted from inside the editor's run, so the notice arrives while both dialogs are
            // open.
            f.sim.local.post(OVUI_DeviceDisconnect_Hide_Noti);
        });
        window.clickKey(1);
        // Nothing changed by the editor that ended.
        QCOMPARE(window.keyButton(1)->text(), f.t("OVS_BK_T1"));
    });
    QVERIFY(!f.leftOpen);
    // The window ended on the notice, not through OK, so its result is 0 and nothing was written.
    QCOMPARE(result, 0);
    QCOMPARE(ended, (QStringList { QStringLiteral("editor"), QStringLiteral("window") }));
    QVERIFY(f.device.writes.isEmpty());
    // The bus brings the notice again later: nothing is running by then.
    f.sim.runLoop.drain();
}

void TestAppKeyCusWinCtrl::pictures()
{
    // Each board model with its picture name and its count of visible keys.
    struct Case
    {
        Model model;
        const char *picture;
        int keys;
    };
    const Case cases[] = {
        { Model::Sorvi1316, "BoardKeySorvi16", 8 },
        { Model::Sorvi16Pro, "BoardKeySorvi16Pro", 6 },
        { Model::TevraN10B, "BoardKeyTevraN10B", 6 },
        { Model::TevraQ, "Tablet_TevraQ", 5 },
        { Model::TevraS, "BoardKeys5", 5 },
        { Model::M482PlusV2, "BoardKeys10", 10 },
    };
    for (const Case &c : cases) {
        Fixture f;
        BoardKeyCusWinCtrl window(f.context, f.device.configuration(devKeyFor(c.model)));
        QCOMPARE(window.pictureName(), QLatin1String(c.picture));
        QCOMPARE(window.keyCount(), c.keys);
        QVERIFY(!window.picture()->pixmap().isNull());
        // isVisibleTo checks a button against the window without showing it: buttons up to the key
        // count are visible, and those after it are hidden.
        for (int n = 1; n <= 10; ++n)
            QCOMPARE(window.keyButton(n)->isVisibleTo(&window), n <= c.keys);
    }
}

// One board window and one wheel window, each rendered with two applications added.
void TestAppKeyCusWinCtrl::renders_data()
{
    QTest::addColumn<bool>("wheel");
    QTest::addColumn<Model>("model");
    QTest::newRow("board-tevra-q") << false << Model::TevraQ;
    QTest::newRow("wheel-kalverin-m") << true << Model::KalverinM;
}

void TestAppKeyCusWinCtrl::renders()
{
    QFETCH(bool, wheel);
    QFETCH(Model, model);
    Fixture f;
    std::unique_ptr<AppKeyCusWinCtrl> window;
    // Both kinds are driven through the shared AppKeyCusWinCtrl interface.
    if (wheel)
        window = std::make_unique<WheelKeyCusWinCtrl>(f.context, f.device.configuration(devKeyFor(model)));
    else
        window = std::make_unique<BoardKeyCusWinCtrl>(f.context, f.device.configuration(devKeyFor(model)));
    f.run(*window, [&] {
        for (const char *id : { "paint", "notes" }) {
            f.answerChooser(window.get(), f.app(QLatin1String(id)));
            window->clickAdd();
        }
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        for (QWidget *control : window->findChildren<QWidget *>()) {
            // Widgets that are hidden, are labels, or have Qt::NoFocus (a focus policy of 0) are
            // skipped; every other control must have an accessible name.
            if (!control->isVisible() || qobject_cast<QLabel *>(control) || !control->focusPolicy())
                continue;
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(control);
            // A failure names the control by its object name.
            QVERIFY2(node && !node->text(QAccessible::Name).isEmpty(), qPrintable(control->objectName()));
        }
        // Renders go under $OV_BUILD_DIR/renders, or under the system temp folder when that
        // variable is unset.
        const QString folder = qEnvironmentVariable("OV_BUILD_DIR", QDir::tempPath()) + QLatin1String("/renders");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(window->grab().toImage().save(
            folder + QLatin1String("/appkeycuswinctrl-") + QLatin1String(QTest::currentDataTag()) + ".png"));
        window->clickCancel();
    });
}

// The same entry is checked with an English title and with its simplified Chinese Name.
void TestAppKeyCusWinCtrl::namesAndIcons_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("title");
    QTest::newRow("en") << QStringList { "en" } << QStringLiteral("InkDraw Vector Studio");
    QTest::newRow("zh-Hans") << QStringList { "zh-Hans" } << QStringLiteral("墨绘矢量绘图工作室");
}

// On a desktop that names no icon theme, an application without an icon
// file of its own still has a picture, and the names of a few words show
// whole under the icons, in both languages.
void TestAppKeyCusWinCtrl::namesAndIcons()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, title);
    // The theme name is cleared for this test and restored by the scope guard, even when a check
    // returns early.
    const QString theme = QIcon::themeName();
    QIcon::setThemeName(QString());
    const auto restore = qScopeGuard([&] { QIcon::setThemeName(theme); });
    Fixture f;
    // The languages are set before the window is built, so the entries are read with them.
    f.sim.defaults.setPreferredLanguages(languages);
    // Its Icon names a picture that no theme has.
    write(f.app(QStringLiteral("inkdraw")),
        "[Desktop Entry]\nType=Application\nName=InkDraw Vector Studio\nName[zh_CN]=" + QStringLiteral("墨绘矢量绘图工作室").toUtf8()
            + "\nExec=/usr/bin/inkdraw\nIcon=inkdraw\nStartupWMClass=InkDraw\n");
    BoardKeyCusWinCtrl window(f.context, f.device.configuration(devKeyFor(Model::TevraQ)));
    f.run(window, [&] {
        for (const char *id : { "paint", "inkdraw" }) {
            f.answerChooser(&window, f.app(QLatin1String(id)));
            window.clickAdd();
        }
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *browser = window.findChild<QListWidget *>(QStringLiteral("imageBrowser"));
        QVERIFY(browser);
        QCOMPARE(browser->count(), 2);
        QCOMPARE(browser->item(1)->text(), title);
        for (int i = 0; i < browser->count(); ++i) {
            QListWidgetItem *item = browser->item(i);
            const QImage icon = item->icon().pixmap(browser->iconSize()).toImage();
            // Counts the pixels whose alpha is over 128; more than a quarter of the icon must be
            // drawn, so an empty or nearly empty icon fails.
            int drawn = 0;
            for (int y = 0; y < icon.height(); ++y) {
                for (int x = 0; x < icon.width(); ++x)
                    drawn += qAlpha(icon.pixel(x, y)) > 128;
            }
            QVERIFY2(drawn > icon.width() * icon.height() / 4, qPrintable(item->text()));
            // The item, its name laid out in full, fits its cell.
            const QSize needed = browser->sizeHintForIndex(browser->model()->index(i, 0));
            QVERIFY2(needed.width() <= browser->gridSize().width() && needed.height() <= browser->gridSize().height(),
                qPrintable(item->text() + QLatin1String(": ") + QString::number(needed.width()) + u'x'
                    + QString::number(needed.height())));
            const QRect cell = browser->visualRect(browser->model()->index(i, 0));
            // The cell has to lie within the visible viewport, so no item needs scrolling to be
            // seen.
            QVERIFY(browser->viewport()->rect().contains(cell));
        }
        const QString folder = qEnvironmentVariable("OV_BUILD_DIR", QDir::tempPath()) + QLatin1String("/renders");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(window.grab().toImage().save(
            folder + QLatin1String("/appkeycuswinctrl-names-") + QLatin1String(QTest::currentDataTag()) + ".png"));
        window.clickCancel();
    });
}

// QTEST_MAIN creates a full application because these tests show widgets, unlike the guiless main
// of the entry tests.
QTEST_MAIN(TestAppKeyCusWinCtrl)
#include "tst_appkeycuswinctrl.moc"
