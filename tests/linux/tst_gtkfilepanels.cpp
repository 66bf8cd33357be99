// The file panels as GNOME's GTK dialog shows them (Qt's gtk3 platform
// theme) on a private Xvfb server: the dialog's window carries the panel's
// title, the one Qt's own dialog shows when the caller gives none. Skipped
// where Xvfb, Qt's xcb platform plugin or its gtk3 platform theme is
// missing.

#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include "platform/linux/qtfilepanels.h"
#include "platform/modalruns.h"
#include "xvfbserver.h"

using namespace platform;

namespace {

// Starts an Xvfb server before the application object exists, points Qt at it with the gtk3 theme,
// and records in g_display and g_why whether the tests can run at all. Each row opens a save or
// open panel through QtFilePanels. While that panel's run lasts, a timer polls the server for the
// titles of mapped top-level windows and ends the run once the expected title appears, or after a
// fifteen-second guard. The panel call then returns no file, and the titles last seen back the
// final check.
QByteArray g_display;
// Why there is no display, either Xvfb's own reason or the missing theme plugin; titles skips with
// it.
QString g_why;

// The titles (_NET_WM_NAME, else WM_NAME) of the mapped top-level windows:
// no window manager runs, so they are the root's children.
QStringList windowTitles()
{
    QStringList titles;
    // A fresh connection for each poll, closed before returning, so nothing is carried between the
    // 20 ms ticks.
    xcb_connection_t *c = xcb_connect(g_display.constData(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The atom name is 12 characters, the length passed. A failed intern leaves netName null, and
    // XCB_ATOM_NONE is asked instead, which yields no value.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> netName(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 12, "_NET_WM_NAME"), nullptr), &std::free);
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    // A failed tree query gives zero children, so the result is an empty list rather than a null
    // dereference.
    const int count = tree ? xcb_query_tree_children_length(tree.get()) : 0;
    const xcb_window_t *children = tree ? xcb_query_tree_children(tree.get()) : nullptr;
    for (int i = 0; i < count; ++i) {
        const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr), &std::free);
        // Windows that are not viewable are left out, so a dialog that exists but is not yet shown
        // does not count.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        // _NET_WM_NAME is tried first and WM_NAME only when it is empty or absent; the first
        // non-empty value is taken and the loop breaks.
        for (const xcb_atom_t name : { netName ? netName->atom : xcb_atom_t(XCB_ATOM_NONE), xcb_atom_t(XCB_ATOM_WM_NAME) }) {
            // long_length is in 32-bit units: 256 of them read up to 1024 bytes of title.
            const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                xcb_get_property_reply(c, xcb_get_property(c, 0, children[i], name, XCB_ATOM_ANY, 0, 256), nullptr),
                &std::free);
            const int length = reply ? xcb_get_property_value_length(reply.get()) : 0;
            if (length > 0) {
                titles << QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
                break;
            }
        }
    }
    xcb_disconnect(c);
    return titles;
}

} // namespace

class TestGtkFilePanels : public QObject
{
    Q_OBJECT
private slots:
    void titles_data();
    void titles();
};

void TestGtkFilePanels::titles_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("shown");
    QTest::newRow("export") << "" << true << "Save As";
    QTest::newRow("import, firmware file") << "" << false << "Open";
    QTest::newRow("a title of its own") << "Choose an application" << false << "Choose an application";
}

void TestGtkFilePanels::titles()
{
    QFETCH(QString, given);
    QFETCH(bool, save);
    QFETCH(QString, shown);
    if (g_display.isEmpty())
        QSKIP(qPrintable(g_why));
    // QT_QPA_PLATFORM lists offscreen after xcb, so without the xcb plugin Qt runs offscreen,
    // where no X window can be seen.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Qt's xcb platform plugin is not installed");

    QTemporaryDir dir;
    FilePanelOptions options;
    options.title = given;
    options.directory = dir.path();
    options.allowedSuffixes = { QStringLiteral("ovcfg") };
    ModalRuns runs;
    QStringList seen;
    // Fires from inside the panel's run. seen keeps the last poll so that a failure can print what
    // was shown.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        seen = windowTitles();
        // beginEnding ends the panel's modal run, which is why the call below returns no file.
        if (seen.contains(shown))
            runs.beginEnding();
    });
    watch.start();
    // A guard, so that a dialog that never shows its title fails here.
    QTimer::singleShot(15000, [&runs] { runs.beginEnding(); });
    native::QtFilePanels panels(&runs);
    QCOMPARE(save ? panels.saveFile(options) : panels.openFile(options), std::nullopt);
    QVERIFY2(seen.contains(shown), qPrintable(seen.join(QStringLiteral(", "))));
}

int main(int argc, char **argv)
{
    XvfbServer xvfb;
    g_display = xvfb.start(&g_why);
    // Checked as a file, so a missing theme plugin becomes a skip with its own reason.
    const QString theme = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platformthemes/libqgtk3.so");
    if (!g_display.isEmpty() && !QFile::exists(theme)) {
        g_display.clear();
        g_why = QStringLiteral("Qt's gtk3 platform theme is not installed (scripts/install-deps installs it)");
    }
    // Set before QApplication is built, since the platform and theme variables are read when the
    // application object is made.
    if (!g_display.isEmpty()) {
        qputenv("DISPLAY", g_display);
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
        qputenv("QT_QPA_PLATFORMTHEME", "gtk3");
    }
    QApplication app(argc, argv);
    TestGtkFilePanels test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gtkfilepanels.moc"
