// The front application: the reading of the active window's properties as a
// table, then the same through a private Xvfb server where a window is made
// active the way a window manager does it (skipped without Xvfb). The
// workspace learns of each change from the server's notices on the main loop
// and answers the pen's many questions from memory.

#include <sys/syscall.h>
#include <unistd.h>

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include "platform/linux/dbusworkspace.h"
#include "platform/linux/frontwindowsource.h"
#include "xvfbserver.h"

using platform::FrontApplication;
using platform::native::frontApplicationFromWindow;
using platform::native::readWindowProcess;
using platform::native::WindowProcess;

namespace {

struct XClient
{
    explicit XClient(const QByteArray &display)
        : c(xcb_connect(display.constData(), nullptr))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        root = screen->root;
        rootVisual = screen->root_visual;
    }
    ~XClient() { xcb_disconnect(c); }

    xcb_atom_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply->atom;
        std::free(reply);
        return a;
    }

    xcb_window_t window(const QByteArray &wmClass, quint32 pid)
    {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          rootVisual, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.constData());
        if (pid)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        return w;
    }

    void activate(xcb_window_t w)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &w);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // a round trip: done
    }

    void destroy(xcb_window_t w)
    {
        xcb_destroy_window(c, w);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    xcb_connection_t *c;
    xcb_window_t root;
    xcb_visualid_t rootVisual;
};

// The read and write system calls this thread has made so far (reading them
// makes some too: a caller measures that first).
qint64 threadSyscalls()
{
    QFile io(QStringLiteral("/proc/self/task/%1/io").arg(::syscall(SYS_gettid)));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    qint64 count = 0;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("syscr:") || line.startsWith("syscw:"))
            count += line.mid(6).trimmed().toLongLong();
    }
    return count;
}

// A private X server, the workspace on it and a client that plays the window
// manager.
struct XSession
{
    // The reason when there is no X server to be had.
    QString start()
    {
        QString why;
        const QByteArray display = xvfb.start(&why);
        if (display.isEmpty())
            return why;
        qputenv("DISPLAY", display);
        // The bus name it claims plays no part here (without a bus it warns and goes on).
        workspace = std::make_unique<platform::native::LinuxWorkspace>(
            QStringLiteral("com.orvane.FrontApplicationTest"));
        // The windows of this test's connection play other programs'.
        workspace->setOwnProcess(1);
        client = std::make_unique<XClient>(display);
        return {};
    }

    XvfbServer xvfb;
    std::unique_ptr<platform::native::LinuxWorkspace> workspace;
    std::unique_ptr<XClient> client;
};

} // namespace

class TestFrontApplication : public QObject
{
    Q_OBJECT

private slots:
    void fromWindow_data();
    void fromWindow();
    void process_data();
    void process();
    void activeWindow();
    void answersFromMemory();
    void ownWindowNeverInFront();
    void combined_data();
    void combined();
};

void TestFrontApplication::fromWindow_data()
{
    QTest::addColumn<QByteArray>("wmClass");
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("processName");
    QTest::addColumn<QString>("bundleId");

    using namespace Qt::Literals::StringLiterals;
    // The class, not the instance name, is what per-application sets and the
    // double-click exceptions compare.
    QTest::newRow("class and program") << "krita\0Krita\0"_ba << "/usr/bin/krita" << "Krita" << "krita";
    QTest::newRow("program replaced since it started")
        << "gimp-2.10\0Gimp-2.10\0"_ba << "/usr/bin/gimp-2.10 (deleted)" << "Gimp-2.10" << "gimp-2.10";
    QTest::newRow("no program file (another user's process)")
        << "firefox-esr\0firefox-esr\0"_ba << "" << "firefox-esr" << "";
    QTest::newRow("empty class: the instance name") << "xterm\0\0"_ba << "/usr/bin/xterm" << "xterm" << "xterm";
    QTest::newRow("last NUL missing") << "code\0Code"_ba << "/usr/share/code/code" << "Code" << "code";
    QTest::newRow("no WM_CLASS") << QByteArray() << "/opt/tool/bin/tool" << "" << "tool";
    QTest::newRow("nothing known") << QByteArray() << "" << "" << "";
}

void TestFrontApplication::fromWindow()
{
    QFETCH(QByteArray, wmClass);
    QFETCH(QString, executable);
    QFETCH(QString, processName);
    QFETCH(QString, bundleId);
    const FrontApplication front = frontApplicationFromWindow(wmClass, WindowProcess { executable });
    QCOMPARE(front.processName, processName);
    QCOMPARE(front.bundleId, bundleId);
}

// A process tree of the layout of /proc: the program, a Flatpak's sandbox
// information and an AppImage's variable, and what the front application
// is called by then.
void TestFrontApplication::process_data()
{
    QTest::addColumn<QString>("exe"); // the link's target; empty: no link
    QTest::addColumn<QByteArray>("flatpakInfo"); // empty: no file
    QTest::addColumn<QByteArray>("environ");
    QTest::addColumn<QString>("flatpakId");
    QTest::addColumn<QString>("appImage");
    QTest::addColumn<QStringList>("names"); // among the front application's names
    QTest::addColumn<QByteArray>("cmdline"); // empty: as the others, a file of nothing
    QTest::addColumn<QString>("desktopEntry");

    using namespace Qt::Literals::StringLiterals;
    QTest::newRow("flatpak") << "/app/bin/inkscape"
                             << "[Application]\nname=org.inkscape.Inkscape\nruntime=runtime/org.gnome.Platform/"
                                "x86_64/45\n\n[Instance]\ninstance-id=1838457216\nbranch=stable\n"_ba
                             << "HOME=/home/ana\0"_ba << "org.inkscape.Inkscape" << ""
                             << QStringList { "inkscape", "org.inkscape.Inkscape" } << QByteArray() << "";
    QTest::newRow("name of another group") << "/app/bin/tool" << "[Runtime]\nname=org.gnome.Platform\n"_ba
                                           << QByteArray() << "" << "" << QStringList { "tool" } << QByteArray()
                                           << "";
    QTest::newRow("appimage")
        << "/tmp/.mount_KritaXb3kQp/usr/bin/krita" << QByteArray()
        << "LANG=C.UTF-8\0APPDIR=/tmp/.mount_KritaXb3kQp\0APPIMAGE=/home/ana/Krita-5.2.2-x86_64.appimage\0"_ba
        << "" << "/home/ana/Krita-5.2.2-x86_64.appimage"
        << QStringList { "krita", "Krita-5.2.2-x86_64.appimage", "Krita" } << QByteArray() << "";
    // Started by an AppImage (a help link's browser): its variables, not its program.
    QTest::newRow("a program an appimage started")
        << "/usr/lib/firefox-esr/firefox-esr" << QByteArray()
        << "APPDIR=/tmp/.mount_KritaXb3kQp\0APPIMAGE=/home/ana/Krita-5.2.2-x86_64.appimage\0"_ba << ""
        << "" << QStringList { "firefox-esr" } << QByteArray() << "";
    QTest::newRow("another user's process") << "" << QByteArray() << QByteArray() << "" << ""
                                            << QStringList {} << QByteArray() << "";
    // The entry a process was started from: a snap's processes carry
    // snapd's hint; GLib's variable only for the process it launched, not
    // for what that one starts in turn.
    const QByteArray writer = "/var/lib/snapd/desktop/applications/libreoffice_writer.desktop";
    QTest::newRow("snap, its entry named")
        << "/snap/libreoffice/310/lib/libreoffice/program/soffice.bin" << QByteArray()
        << "SNAP=/snap/libreoffice/310\0BAMF_DESKTOP_FILE_HINT="_ba + writer + "\0"_ba << "" << ""
        << QStringList { "soffice.bin" } << QByteArray() << QString::fromUtf8(writer);
    QTest::newRow("snapd's hint outside a snap")
        << "/usr/bin/xterm" << QByteArray() << "BAMF_DESKTOP_FILE_HINT="_ba + writer + "\0"_ba << "" << ""
        << QStringList { "xterm" } << QByteArray() << "";
    QTest::newRow("launched by GLib")
        << "/usr/bin/mypaint" << QByteArray()
        << "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/mypaint.desktop\0GIO_LAUNCHED_DESKTOP_FILE_PID=4242\0"_ba
        << "" << "" << QStringList { "mypaint" } << QByteArray() << "/usr/share/applications/mypaint.desktop";
    QTest::newRow("started by what GLib launched")
        << "/usr/bin/vim" << QByteArray()
        << "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/xterm.desktop\0GIO_LAUNCHED_DESKTOP_FILE_PID=4100\0"_ba
        << "" << "" << QStringList { "vim" } << QByteArray() << "";
    // Every Java program is "java": its archive is one of its names.
    QTest::newRow("java archive") << "/usr/lib/jvm/java-17-openjdk-amd64/bin/java" << QByteArray() << QByteArray()
                                  << "" << "" << QStringList { "java", "pixelitor.jar" }
                                  << "java\0-Xmx2g\0-jar\0/opt/pixelitor/pixelitor.jar\0"_ba << "";
}

void TestFrontApplication::process()
{
    QFETCH(QString, exe);
    QFETCH(QByteArray, flatpakInfo);
    QFETCH(QByteArray, environ);
    QFETCH(QString, flatpakId);
    QFETCH(QString, appImage);
    QFETCH(QStringList, names);
    QFETCH(QByteArray, cmdline);
    QFETCH(QString, desktopEntry);

    QTemporaryDir proc;
    const QString folder = proc.filePath(QStringLiteral("4242"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/root")));
    if (!exe.isEmpty())
        QVERIFY(QFile::link(exe, folder + QStringLiteral("/exe")));
    if (!flatpakInfo.isEmpty()) {
        QFile info(folder + QStringLiteral("/root/.flatpak-info"));
        QVERIFY(info.open(QIODevice::WriteOnly));
        info.write(flatpakInfo);
    }
    QFile variables(folder + QStringLiteral("/environ"));
    QVERIFY(variables.open(QIODevice::WriteOnly));
    variables.write(environ);
    variables.close();
    QFile arguments(folder + QStringLiteral("/cmdline"));
    QVERIFY(arguments.open(QIODevice::WriteOnly));
    arguments.write(cmdline);
    arguments.close();

    const WindowProcess read = readWindowProcess(4242, proc.path());
    QCOMPARE(read.executable, exe);
    QCOMPARE(read.flatpakId, flatpakId);
    QCOMPARE(read.appImage, appImage);
    QCOMPARE(read.desktopEntry, desktopEntry);
    QCOMPARE(readWindowProcess(4243, proc.path()).executable, QString());
    const FrontApplication front = frontApplicationFromWindow(QByteArray(), read);
    QCOMPARE(front.otherNames, names);
}

void TestFrontApplication::activeWindow()
{
    XSession session;
    if (const QString why = session.start(); !why.isEmpty())
        QSKIP(qPrintable(why));
    platform::native::LinuxWorkspace &workspace = *session.workspace;
    XClient &client = *session.client;

    // No window manager has named an active window yet.
    QCOMPARE(workspace.frontApplication().processName, QString());

    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(u'/', -1);
    const xcb_window_t editor = client.window(QByteArrayLiteral("krita\0Krita\0"), quint32(::getpid()));
    client.activate(editor);
    QTRY_COMPARE(workspace.frontApplication().processName, QStringLiteral("Krita"));
    QCOMPARE(workspace.frontApplication().bundleId, self);

    // A sandboxed client's _NET_WM_PID counts in its sandbox; the server
    // knows its process.
    const quint32 sandboxPid = 2;
    const xcb_window_t sandboxed = client.window(QByteArrayLiteral("inkscape\0Inkscape\0"), sandboxPid);
    client.activate(sandboxed);
    QTRY_COMPARE(workspace.frontApplication().processName, QStringLiteral("Inkscape"));
    QCOMPARE(workspace.frontApplication().bundleId, self);

    const xcb_window_t other = client.window(QByteArrayLiteral("xterm\0XTerm\0"), 0);
    client.activate(other);
    QTRY_COMPARE(workspace.frontApplication().processName, QStringLiteral("XTerm"));

    // The window manager still names a window that is gone: nothing is front,
    // and the server's complaint does not stay behind.
    client.destroy(other);
    client.activate(editor);
    client.activate(other);
    QTRY_COMPARE(workspace.frontApplication().processName, QString());
    client.activate(editor);
    QTRY_COMPARE(workspace.frontApplication().processName, QStringLiteral("Krita"));
    client.activate(XCB_WINDOW_NONE);
    QTRY_COMPARE(workspace.frontApplication().processName, QString());
}

// A pen sample asks for the front application: a thousand of them make no X
// request and no read or write at all.
void TestFrontApplication::answersFromMemory()
{
    XSession session;
    if (const QString why = session.start(); !why.isEmpty())
        QSKIP(qPrintable(why));
    platform::native::LinuxWorkspace &workspace = *session.workspace;
    XClient &client = *session.client;
    client.activate(client.window(QByteArrayLiteral("krita\0Krita\0"), 0));
    QTRY_COMPARE(workspace.frontApplication().processName, QStringLiteral("Krita"));

    const quint64 requests = workspace.frontWindowRequests();
    const qint64 before = threadSyscalls();
    const qint64 start = threadSyscalls();
    QVERIFY(before >= 0);
    int answered = 0;
    for (int i = 0; i < 1000; ++i)
        answered += workspace.frontApplication().processName == QLatin1String("Krita");
    const qint64 end = threadSyscalls();
    QCOMPARE(end - start, start - before);
    QCOMPARE(answered, 1000);
    QCOMPARE(workspace.frontWindowRequests(), requests);

    // The next change is still seen.
    client.activate(client.window(QByteArrayLiteral("xterm\0XTerm\0"), 0));
    QTRY_COMPARE(workspace.frontApplication().processName, QStringLiteral("XTerm"));
    QVERIFY(workspace.frontWindowRequests() > requests);
}

QTEST_GUILESS_MAIN(TestFrontApplication)
#include "tst_frontapplication.moc"

// The driver's own window (its notice) activated after another program's:
// that program stays in front. Every window this test makes is its own
// process's; the root window, the server's, plays the other program's.
void TestFrontApplication::ownWindowNeverInFront()
{
    XSession session;
    if (const QString why = session.start(); !why.isEmpty())
        QSKIP(qPrintable(why));
    session.workspace->setOwnProcess(quint32(::getpid()));
    XClient &client = *session.client;
    const QByteArray wmClass("krita\0Krita\0", 12);
    const quint32 otherPid = 2;
    xcb_change_property(client.c, XCB_PROP_MODE_REPLACE, client.root, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        uint32_t(wmClass.size()), wmClass.constData());
    xcb_change_property(client.c, XCB_PROP_MODE_REPLACE, client.root, client.atom("_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &otherPid);
    client.activate(client.root);
    QTRY_COMPARE(session.workspace->frontApplication().processName, QStringLiteral("Krita"));
    client.activate(client.window(QByteArrayLiteral("OrvaneTabletDriver\0OrvaneTabletDriver\0"), 0));
    client.activate(client.root);
    client.activate(client.window(QByteArrayLiteral("OrvaneTabletDriver\0OrvaneTabletDriver\0"), 0));
    // Each change is read: the last one, the driver's, changed nothing.
    QTest::qWait(100);
    QCOMPARE(session.workspace->frontApplication().processName, QStringLiteral("Krita"));
}

// The X11 reader's answer and the compositor's made one. Xwayland's window
// manager may keep naming an X11 window while a native one has the focus;
// the compositor names an X11 window by its class alone.
void TestFrontApplication::combined_data()
{
    QTest::addColumn<QString>("x11"); // process name, "" for none
    QTest::addColumn<QString>("compositor");
    QTest::addColumn<QString>("front");

    QTest::newRow("X11 program: the X11 reader tells more") << "Krita" << "krita" << "Krita";
    QTest::newRow("native program after an X11 one") << "Krita" << "foot" << "foot";
    QTest::newRow("native program alone") << "" << "foot" << "foot";
    QTest::newRow("compositor names none") << "Krita" << "" << "Krita";
    QTest::newRow("neither") << "" << "" << "";
}

void TestFrontApplication::combined()
{
    QFETCH(QString, x11);
    QFETCH(QString, compositor);
    QFETCH(QString, front);
    const auto named = [](const QString &name) {
        return name.isEmpty() ? FrontApplication() : FrontApplication { name, name, { name.toLower() } };
    };
    QCOMPARE(platform::native::combineFrontApplications(named(x11), named(compositor)).processName, front);
}
