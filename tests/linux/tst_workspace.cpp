// The Linux workspace on the private session bus that ctest starts under
// dbus-run-session. Other "applications" are copies of this program started
// with --app BUNDLEID.

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/linux/dbusworkspace.h"
#include "platform/setupguide.h"

using platform::native::LinuxWorkspace;

namespace {

const QString kSetting = QString::fromLatin1(platform::kSettingBundleId);
const QString kDriver = QString::fromLatin1(platform::kDriverBundleId);

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// A copy of an application: reports what it sees, answers Quit and Raise.
int runApp(const QString &bundleId, bool once)
{
    LinuxWorkspace workspace(bundleId);
    say(QStringLiteral("count %1 owns %2 interval %3")
            .arg(workspace.runningCount(bundleId))
            .arg(int(workspace.ownsName()))
            .arg(workspace.doubleClickInterval()));
    if (once)
        return 0;
    workspace.setRaiseHandler([] { say(QStringLiteral("raise")); });
    workspace.setQuitHandler([] {
        say(QStringLiteral("quit"));
        QCoreApplication::quit();
    });
    QTimer::singleShot(30000, [] { QCoreApplication::exit(3); }); // never outlive the test
    say(QStringLiteral("ready"));
    return QCoreApplication::exec();
}

// Records how it was started next to itself, in "<its path>.ran".
const QByteArray kScript = "#!/bin/sh\n"
                           "{ echo \"argc $#\"; for a in \"$@\"; do echo \"arg $a\"; done; } > \"$0.ran\"\n";

// A fake opener's wait for the test's word: a file "<its path>.go" (30 s at most).
const QByteArray kUntilGo
    = "i=0\nwhile [ ! -e \"$0.go\" ] && [ $i -lt 600 ]; do /bin/sleep 0.05; i=$((i+1)); done\n";

bool writeFile(const QString &path, const QByteArray &contents, bool executable)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return false;
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
    return true;
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestWorkspace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void singleInstance();
    void otherApplicationCountedRaisedAndTerminated();
    void ownQuitHandlerRunsOnALaterTurn();
    void launch_data();
    void launch();
    void open_data();
    void open();
    void openWithoutHandler();
    void openerAnswer_data();
    void openerAnswer();
    void openerPastDeadline();
    void openerOutlivesTheProgram();
    void cleanup();

private:
    // A folder holding only the fake opener `name` (kScript, then `ending`),
    // made the whole $PATH; its record file.
    QString useOpener(const QString &name, const QByteArray &ending = {});

    std::unique_ptr<LinuxWorkspace> m_workspace;
    QTemporaryDir m_dir;
    QByteArray m_path = qgetenv("PATH");
};

QString TestWorkspace::useOpener(const QString &name, const QByteArray &ending)
{
    const QString bin = m_dir.filePath(QStringLiteral("opener-bin"));
    QDir(bin).removeRecursively();
    QDir().mkpath(bin);
    const QString opener = bin + u'/' + name;
    if (!writeFile(opener, kScript + ending, true))
        return {};
    qputenv("PATH", QFile::encodeName(bin));
    return opener + QStringLiteral(".ran");
}

void TestWorkspace::cleanup()
{
    qputenv("PATH", m_path);
    m_workspace->setOpenerDeadline(10000);
}

void TestWorkspace::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("no session bus: run the tests under dbus-run-session");
    QVERIFY(m_dir.isValid());
    // A command that went through a shell would leave "pwned" here.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_workspace = std::make_unique<LinuxWorkspace>(kSetting);
}

void TestWorkspace::singleInstance()
{
    QVERIFY(m_workspace->ownsName());
    QCOMPARE(m_workspace->runningCount(kSetting), 1);
    QCOMPARE(m_workspace->runningCount(kDriver), 0);

    QProcess second;
    second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--app"), kSetting, QStringLiteral("--once")});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    // A second copy sees two of itself and does not get the name; without a
    // GUI application the double-click interval is half a second.
    QCOMPARE(QString::fromUtf8(second.readAllStandardOutput()).trimmed(),
             QStringLiteral("count 2 owns 0 interval 0.5"));
    QCOMPARE(m_workspace->runningCount(kSetting), 1);
    QVERIFY(m_workspace->ownsName());
}

void TestWorkspace::otherApplicationCountedRaisedAndTerminated()
{
    QProcess driver;
    driver.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--app"), kDriver});
    QVERIFY(driver.waitForStarted());
    QString output;
    QTRY_VERIFY_WITH_TIMEOUT((output += QString::fromUtf8(driver.readAllStandardOutput())).contains("ready"), 10000);
    QVERIFY2(output.startsWith(QLatin1String("count 1 owns 1")), qPrintable(output));
    QCOMPARE(m_workspace->runningCount(kDriver), 1);

    int gone = 0;
    m_workspace->watchDisappearance(kDriver, [&] { ++gone; });
    m_workspace->raise(kDriver);
    QTRY_VERIFY_WITH_TIMEOUT((output += QString::fromUtf8(driver.readAllStandardOutput())).contains("raise"), 10000);
    QCOMPARE(gone, 0);

    m_workspace->terminate(kDriver);
    QVERIFY(driver.waitForFinished(10000));
    QCOMPARE(driver.exitStatus(), QProcess::NormalExit);
    QCOMPARE(driver.exitCode(), 0); // through its quit handler, not the safety timer
    output += QString::fromUtf8(driver.readAllStandardOutput());
    QCOMPARE(output.split(u'\n', Qt::SkipEmptyParts).mid(1),
             (QStringList{QStringLiteral("ready"), QStringLiteral("raise"), QStringLiteral("quit")}));
    QTRY_COMPARE_WITH_TIMEOUT(gone, 1, 10000);
    QCOMPARE(m_workspace->runningCount(kDriver), 0);

    // Once: a later copy coming and going calls nobody.
    QProcess again;
    again.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--app"), kDriver, QStringLiteral("--once")});
    QVERIFY(again.waitForFinished(10000));
    QTest::qWait(200);
    QCOMPARE(gone, 1);
}

void TestWorkspace::ownQuitHandlerRunsOnALaterTurn()
{
    int quits = 0;
    m_workspace->setQuitHandler([&] { ++quits; });
    m_workspace->terminate(kSetting);
    QCOMPARE(quits, 0);
    QTRY_COMPARE_WITH_TIMEOUT(quits, 1, 10000);
    m_workspace->setQuitHandler({});
}

void TestWorkspace::launch_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("binDir");
    QTest::addColumn<QString>("ranFile"); // empty: must not launch
    QTest::addColumn<QStringList>("ran");

    const QString dir = m_dir.path();
    QVERIFY(QDir(dir).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(dir).mkpath(QStringLiteral("empty")));
    const QString bin = dir + QStringLiteral("/bin");
    QVERIFY(writeFile(bin + QStringLiteral("/OrvaneTabletDriver"), kScript, true));
    QVERIFY(writeFile(bin + QStringLiteral("/OrvaneTabletSetting"), kScript, true));
    const QString odd = dir + QStringLiteral("/run me; touch pwned");
    QVERIFY(writeFile(odd, kScript, true));
    QVERIFY(writeFile(dir + QStringLiteral("/tool"), kScript, true));
    QVERIFY(writeFile(dir + QStringLiteral("/plain"), kScript, false));
    QVERIFY(writeFile(dir + QStringLiteral("/app.desktop"),
                      "# a comment\n[Desktop Entry]\nName=Tool\nExec[de]=nothing\nExec = \"" + dir.toUtf8()
                          + "/tool\" %U --flag \"two \\\\\"words\\\\\"\" 100%% a%fb ;touch pwned\n"
                            "[Desktop Action other]\nExec=/bin/false\n",
                      false));
    // As Wine's menu builder writes them: blanks and backslashes escaped
    // outside quotes, as in a shell.
    QVERIFY(writeFile(dir + QStringLiteral("/wine.desktop"),
                      "[Desktop Entry]\nName=Paint\nExec=" + dir.toUtf8()
                          + "/tool C:\\\\\\\\ProgramData\\\\\\\\Start\\\\ Menu\\\\\\\\CLIP\\\\ STUDIO.lnk \n",
                      false));
    QVERIFY(writeFile(dir + QStringLiteral("/action-only.desktop"),
                      "[Desktop Entry]\nName=x\n[Desktop Action go]\nExec=" + dir.toUtf8() + "/tool\n", false));
    QVERIFY(writeFile(dir + QStringLiteral("/unclosed.desktop"),
                      "[Desktop Entry]\nExec=\"" + dir.toUtf8() + "/tool\n", false));

    const QStringList none{QStringLiteral("argc 0")};
    QTest::newRow("driver install path") << QString::fromLatin1(platform::kDriverInstallPath) << bin
                                         << bin + QStringLiteral("/OrvaneTabletDriver.ran") << none;
    QTest::newRow("settings install path, trailing slash")
        << QString::fromLatin1(platform::kSettingInstallPath) + QLatin1Char('/') << bin
        << bin + QStringLiteral("/OrvaneTabletSetting.ran") << none;
    QTest::newRow("blanks and semicolon are one program") << odd << bin << odd + QStringLiteral(".ran") << none;
    QTest::newRow("desktop entry")
        << dir + QStringLiteral("/app.desktop") << bin << dir + QStringLiteral("/tool.ran")
        << QStringList{"argc 6", "arg --flag", "arg two \"words\"", "arg 100%", "arg ab", "arg ;touch", "arg pwned"};
    QTest::newRow("wine menu entry")
        << dir + QStringLiteral("/wine.desktop") << bin << dir + QStringLiteral("/tool.ran")
        << QStringList{"argc 1", "arg C:\\ProgramData\\Start Menu\\CLIP STUDIO.lnk"};
    QTest::newRow("install executable missing") << QString::fromLatin1(platform::kDriverInstallPath)
                                                << dir + QStringLiteral("/empty") << QString() << QStringList();
    QTest::newRow("other app bundle") << QStringLiteral("/Applications/Other.app") << bin << QString()
                                      << QStringList();
    QTest::newRow("not executable") << dir + QStringLiteral("/plain") << bin << QString() << QStringList();
    QTest::newRow("folder") << dir << bin << QString() << QStringList();
    QTest::newRow("missing file") << dir + QStringLiteral("/nothing") << bin << QString() << QStringList();
    QTest::newRow("desktop entry without its Exec") << dir + QStringLiteral("/action-only.desktop") << bin
                                                    << QString() << QStringList();
    QTest::newRow("desktop entry with open quote") << dir + QStringLiteral("/unclosed.desktop") << bin
                                                   << QString() << QStringList();
}

void TestWorkspace::launch()
{
    QFETCH(QString, path);
    QFETCH(QString, binDir);
    QFETCH(QString, ranFile);
    QFETCH(QStringList, ran);

    qputenv("OV_BIN_DIR", binDir.toUtf8());
    if (ranFile.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^cannot launch ")));
    QCOMPARE(m_workspace->launch(path), !ranFile.isEmpty());
    if (!ranFile.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(readLines(ranFile), ran, 10000);
        QFile::remove(ranFile);
    }
    QTest::qWait(50);
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("pwned"))));
}

void TestWorkspace::open_data()
{
    QTest::addColumn<QString>("pathOrUrl");
    QTest::addColumn<QString>("argument"); // what the opener is given; empty: refused

    QTest::newRow("address") << "https://example.com/guide?x=1" << "https://example.com/guide?x=1";
    QTest::newRow("path with blanks") << "/tmp/Setup Guide.pdf" << "/tmp/Setup Guide.pdf";
    QTest::newRow("path with a semicolon") << "/tmp/a;touch pwned" << "/tmp/a;touch pwned";
    QTest::newRow("file url") << "file:///tmp/a%20b.pdf" << "/tmp/a b.pdf";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("relative path") << "guide.pdf" << "";
    QTest::newRow("address with a blank") << "https://exa mple.com/" << "";
    // A file address names no option of the opener: its file is a path from
    // the root, never a word that begins with '-'.
    QTest::newRow("file address of an option") << "file:--help" << "";
    QTest::newRow("file address of an option, in capitals") << "FILE:-v" << "";
    QTest::newRow("file address of a relative path") << "file:guide.pdf" << "";
    QTest::newRow("address of a scheme and an option") << "mailto:--help" << "mailto:--help";

    // The setup guides are named inside the settings application's install
    // path; the files stand in the installed resource folder.
    const QString resources = m_dir.filePath(QStringLiteral("resources"));
    const QString bundle = QString::fromLatin1(platform::kSettingInstallPath);
    QTest::newRow("English setup guide") << bundle + "/Contents/Resources/MacOS_Setup_En.pdf"
                                         << resources + "/MacOS_Setup_En.pdf";
    QTest::newRow("Chinese setup guide") << platform::setupGuidePath({ QStringLiteral("zh-Hans-CN") })
                                         << resources + "/MacOS_Setup_CN.pdf";
    QTest::newRow("guide by a path with dots") << bundle + "/Contents/./Resources//MacOS_Setup_En.pdf"
                                               << resources + "/MacOS_Setup_En.pdf";
    QTest::newRow("another application's resources")
        << "/Applications/Other.app/Contents/Resources/MacOS_Setup_En.pdf"
        << "/Applications/Other.app/Contents/Resources/MacOS_Setup_En.pdf";
}

// The desktop's opener (a fake xdg-open that records how it was started) is
// given the file's path or the address as one argument, never a shell line.
void TestWorkspace::open()
{
    QFETCH(QString, pathOrUrl);
    QFETCH(QString, argument);

    const QString ran = useOpener(QStringLiteral("xdg-open"));
    QVERIFY(!ran.isEmpty());
    qputenv("OV_RESOURCES", QFile::encodeName(m_dir.filePath(QStringLiteral("resources"))));
    if (argument.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^cannot open ")));
    QCOMPARE(m_workspace->open(pathOrUrl), !argument.isEmpty());
    if (!argument.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(readLines(ran), (QStringList { "argc 1", "arg " + argument }), 10000);
    QTest::qWait(50);
    QVERIFY(!QFile::exists(ran) || !argument.isEmpty());
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("pwned"))));
}

// Without an opener (no xdg-open, no gio) the line names the file that was
// tried, not the install path it was asked by; the caller's callback is not
// what tells it.
void TestWorkspace::openWithoutHandler()
{
    const QString resources = m_dir.filePath(QStringLiteral("resources"));
    qputenv("OV_RESOURCES", QFile::encodeName(resources));
    const QString empty = m_dir.filePath(QStringLiteral("no-programs"));
    QVERIFY(QDir().mkpath(empty));
    qputenv("PATH", QFile::encodeName(empty));
    QTest::ignoreMessage(QtWarningMsg,
        qPrintable(QStringLiteral("cannot open %1/MacOS_Setup_En.pdf: the desktop has no handler for it").arg(resources)));
    int failures = 0;
    const QString guide = platform::setupGuidePath({ QStringLiteral("en") });
    QVERIFY(!m_workspace->open(guide, [&failures] { ++failures; }));
    QTest::qWait(50);
    QCOMPARE(failures, 0);
}

void TestWorkspace::openerAnswer_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QByteArray>("ending"); // of the fake opener's script
    QTest::addColumn<QString>("why"); // of the failure; empty: opened

    QTest::newRow("handed to a viewer") << "xdg-open" << QByteArray("exit 0\n") << "";
    QTest::newRow("a tool it needs is missing") << "xdg-open" << QByteArray("exit 3\n") << "xdg-open exited with 3";
    QTest::newRow("no application opens it") << "xdg-open" << QByteArray("exit 4\n") << "xdg-open exited with 4";
    QTest::newRow("opener killed") << "xdg-open" << QByteArray("kill -KILL $$\n") << "xdg-open was ended by a signal";
    QTest::newRow("gio without xdg-open, opened") << "gio" << QByteArray("exit 0\n") << "";
    QTest::newRow("gio without xdg-open, failed") << "gio" << QByteArray("exit 1\n") << "gio exited with 1";
}

// The opener's exit code comes after open() returned: a failure is reported
// through the callback, once, with a line naming the file; a file handed over
// is not. Either way the callback is let go when the opener ended.
void TestWorkspace::openerAnswer()
{
    QFETCH(QString, opener);
    QFETCH(QByteArray, ending);
    QFETCH(QString, why);

    const QString ran = useOpener(opener, ending);
    QVERIFY(!ran.isEmpty());
    const QString resources = m_dir.filePath(QStringLiteral("resources"));
    qputenv("OV_RESOURCES", QFile::encodeName(resources));
    const QString file = resources + QStringLiteral("/MacOS_Setup_En.pdf");
    // Not the deadline's doing: the answer comes long before.
    m_workspace->setOpenerDeadline(120000);
    if (!why.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("cannot open %1: %2").arg(file, why)));

    int failures = 0;
    auto held = std::make_shared<int>();
    const std::weak_ptr<int> callback = held;
    const QString guide = platform::setupGuidePath({ QStringLiteral("en") });
    QVERIFY(m_workspace->open(guide, [&failures, held] { ++failures; }));
    held.reset();
    QCOMPARE(failures, 0);
    QTRY_VERIFY_WITH_TIMEOUT(callback.expired(), 20000);
    QCOMPARE(failures, why.isEmpty() ? 0 : 1);
    const QStringList arguments = opener == QLatin1String("gio") ? QStringList { "argc 2", "arg open", "arg " + file }
                                                                 : QStringList { "argc 1", "arg " + file };
    QCOMPARE(readLines(ran), arguments);
}

// An opener that runs the viewer itself does not end while the viewer is
// shown: past the deadline the caller's callback is let go, and the opener is
// left running.
void TestWorkspace::openerPastDeadline()
{
    const QString ran = useOpener(QStringLiteral("xdg-open"), kUntilGo + ": > \"$0.done\"\n");
    QVERIFY(!ran.isEmpty());
    const QString opener = ran.chopped(4);
    qputenv("OV_RESOURCES", QFile::encodeName(m_dir.filePath(QStringLiteral("resources"))));
    m_workspace->setOpenerDeadline(300);

    auto held = std::make_shared<int>();
    const std::weak_ptr<int> callback = held;
    QVERIFY(m_workspace->open(platform::setupGuidePath({ QStringLiteral("en") }), [held] {}));
    held.reset();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ran), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(callback.expired(), 10000);
    QVERIFY(!QFile::exists(opener + QStringLiteral(".done")));

    QVERIFY(writeFile(opener + QStringLiteral(".go"), {}, false));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(opener + QStringLiteral(".done")), 10000);
    QTest::qWait(100);
}

// A program that ends right after it asked for a file (the driver opening
// the setup guide on its way out) ends at once and leaves the opener
// running: killed with the program, an opener that needs a moment to start
// the viewer would show nothing. An opener failing after that harms nothing.
void TestWorkspace::openerOutlivesTheProgram()
{
    // Surely still running when the program ended.
    const QString ran = useOpener(QStringLiteral("xdg-open"), kUntilGo + ": > \"$0.late\"\nexit 4\n");
    QVERIFY(!ran.isEmpty());
    const QString opener = ran.chopped(4);
    QProcess program;
    program.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--open-and-quit"), QStringLiteral("/tmp/guide.pdf") });
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(readLines(ran), (QStringList { "argc 1", "arg /tmp/guide.pdf" }), 10000);
    QVERIFY(writeFile(opener + QStringLiteral(".go"), {}, false));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(opener + QStringLiteral(".late")), 10000);
}

// The driver after its fatal alert: opens the setup guide and ends on the
// next turn of its loop, whatever the opener does.
int openAndQuit(int argc, char **argv)
{
    QApplication app(argc, argv);
    LinuxWorkspace workspace(kDriver);
    if (!workspace.open(QString::fromLocal8Bit(argv[2])))
        return 2;
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QCoreApplication::exec();
}

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--open-and-quit") == 0)
        return openAndQuit(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--app") == 0) {
        QCoreApplication app(argc, argv);
        return runApp(QString::fromLocal8Bit(argv[2]), argc > 3 && qstrcmp(argv[3], "--once") == 0);
    }
    QApplication app(argc, argv);
    TestWorkspace test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_workspace.moc"
