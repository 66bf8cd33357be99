// The recorder beside a desktop that keeps its own shortcuts while it
// records (the editors' setting, canCaptureGlobalHotKeys off), on a private
// Xvfb server with openbox in its default configuration (skipped where
// Xvfb, openbox, xdotool or Qt's xcb platform plugin is missing). Openbox's
// Super+D and Ctrl+Alt+Right act as they would without the recorder; the
// recorder, which saw the modifiers go down and never their release, shows
// its earlier combination again, never a modifier alone, and records the
// next combination typed into it.

#include <QApplication>
#include <QTest>

#include "openboxsession.h"
#include "recorderwindow.h"

using namespace keyactions;

namespace {

constexpr quint64 kShift = 0x20000;
constexpr quint64 kCommand = 0x100000;
constexpr qint64 kMacS = 1;
constexpr qint64 kMacK = 40;

OpenboxSession *g_session = nullptr;
QString g_why;

// The recorder holds Command+S ("Ctrl+S" here) and leaves the desktop its
// shortcuts.
struct DesktopPane : RecorderWindow
{
    DesktopPane()
    {
        recorder->setCanCaptureGlobalHotKeys(false);
        recorder->setKeyCombo(KeyCombo { kCommand, kMacS });
        window.resize(240, 60);
    }

    bool activate() { return show() && recorder->hasFocus(); }
};

} // namespace

class TestRecorderDesktop : public QObject
{
    Q_OBJECT
private slots:
    void desktopShortcutWhileRecording_data();
    void desktopShortcutWhileRecording();
};

void TestRecorderDesktop::desktopShortcutWhileRecording_data()
{
    QTest::addColumn<QString>("keys"); // as xdotool names them
    QTest::addColumn<QByteArray>("property"); // of the root window, that tells the desktop acted
    QTest::addColumn<QString>("back"); // the keys that undo it

    // Openbox hides every window and shows the desktop.
    QTest::newRow("Super+D") << "super+d" << QByteArray("_NET_SHOWING_DESKTOP") << "super+d";
    // Openbox goes to the next workspace, without the recorder's window.
    QTest::newRow("Ctrl+Alt+Right") << "ctrl+alt+Right" << QByteArray("_NET_CURRENT_DESKTOP")
                                    << "ctrl+alt+Left";
}

// How long the window manager may take to act on a key it binds: a step
// with a deadline, long for a loaded machine.
constexpr int kDesktopActsMs = 20000;

void TestRecorderDesktop::desktopShortcutWhileRecording()
{
    QFETCH(QString, keys);
    QFETCH(QByteArray, property);
    QFETCH(QString, back);
    if (!g_session)
        QSKIP(qPrintable(g_why));
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Qt's xcb platform plugin is not installed");
    const QByteArray &display = g_session->display();
    auto desktopState = [&] { return rootCardinal(display, property.constData()); };
    DesktopPane pane;
    OVShortcutEditor *recorder = pane.recorder;
    QVERIFY(pane.keyboard.followsServer());
    QVERIFY(pane.activate());
    QCOMPARE(recorder->shownText(), QStringLiteral("Ctrl+S"));

    // The desktop acts as it does without the recorder; the recorder shows
    // its earlier combination, not the modifiers it saw go down.
    recorder->startRecording();
    QVERIFY(recorder->isEditing());
    QCOMPARE(desktopState(), std::optional<quint32>(0));
    QVERIFY(g_session->type(keys));
    QTRY_COMPARE_WITH_TIMEOUT(desktopState(), std::optional<quint32>(1), kDesktopActsMs);
    QTRY_VERIFY(!recorder->isEditing());
    QCOMPARE(recorder->shownText(), QStringLiteral("Ctrl+S"));
    QCOMPARE(recorder->keyCombo(), (KeyCombo { kCommand, kMacS }));

    // Back at the window, the user clicks into the field again: an ordinary
    // combination is recorded.
    QVERIFY(g_session->type(back));
    QTRY_COMPARE_WITH_TIMEOUT(desktopState(), std::optional<quint32>(0), kDesktopActsMs);
    QVERIFY(pane.activate());
    recorder->startRecording();
    QVERIFY(recorder->isEditing());
    QVERIFY(g_session->type(QStringLiteral("ctrl+shift+k")));
    QTRY_VERIFY(!recorder->isEditing());
    QCOMPARE(recorder->keyCombo(), (KeyCombo { kCommand | kShift, kMacK }));
    QCOMPARE(recorder->shownText(), QStringLiteral("Ctrl+Shift+K"));
}

int main(int argc, char **argv)
{
    // The application talks to the private server, or, without one, runs
    // offscreen to say why the test is skipped.
    XvfbServer xvfb;
    const QByteArray display = xvfb.start(&g_why);
    OpenboxSession session;
    if (!display.isEmpty() && session.start(display, &g_why)) {
        g_session = &session;
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    }
    QApplication app(argc, argv);
    TestRecorderDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recorderdesktop.moc"
