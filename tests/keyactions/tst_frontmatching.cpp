// One application, two programs: the settings application stores a
// per-application set under the identifier of the desktop entry the user
// picks, the driver sees the front window's WM_CLASS and process. The table
// holds real applications with the entries their install channels write
// (tests/fixtures/desktop*: Debian packages, Flathub's exports, the Snap
// store's, Wine's menu entries in subfolders; tests/fixtures/launchers: the
// entries and records of Steam, Lutris, Bottles, Wine and Java programs in a
// user's home) and what their windows and processes show on X11: each one's
// set applies while its window is in front, no other's does (a launcher's
// window never gets the set of a program it launches), and the double-click
// exceptions find the applications they name.

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include "driver/eventposting.h"
#include "driver/keyconfig.h"
#include "keyactions/appentry.h"
#include "platform/desktopapplications.h"
#include "platform/linux/dbusworkspace.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kDebianEntries = QStringLiteral(OV_FIXTURES "/desktop");
const QString kFlatpakEntries = QStringLiteral(OV_FIXTURES "/desktop-flatpak");
const QString kSnapEntries = QStringLiteral(OV_FIXTURES "/desktop-snap");
const QString kWineEntries = QStringLiteral(OV_FIXTURES "/desktop-wine");
const QString kLauncherHome = QStringLiteral(OV_FIXTURES "/launchers/home");
// A snap's apps other than its main one, as snapd writes their entries.
const QString kSnapAppEntries = QStringLiteral(OV_FIXTURES "/launchers/snapd");

// Entries that no Debian package ships, as their makers ship them in the
// fields that matter here.
const QByteArray kGoogleChrome
    = "[Desktop Entry]\nVersion=1.0\nName=Google Chrome\n"
      "Exec=/usr/bin/google-chrome-stable %U\nType=Application\nIcon=google-chrome\n";
const QByteArray kOurSettings = "[Desktop Entry]\nType=Application\nName=Orvane Tablet Settings\n"
                                "Exec=/usr/bin/OrvaneTabletSetting\nStartupWMClass=OrvaneTabletSetting\n";

} // namespace

class TestFrontMatching : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void realApplications_data();
    void realApplications();
    void launchedApplications_data();
    void launchedApplications();
    void appImageAcrossBuilds_data();
    void appImageAcrossBuilds();
    void appImageStoredByItsFile();
    void entriesReadAgainAfterAnInstall();
    void folderAheadOfTheClockReadOnce();

private:
    // The set that applies to the front application when every entry of the
    // folders (and the files) has one stored under its identifier; empty
    // when none does.
    QString appliedSet(const platform::FrontApplication &front, platform::DesktopApplications &entries,
        const QStringList &files);

    QTemporaryDir m_others;
    QStringList m_folders;
    QString m_appImage; // a downloaded AppImage, picked as a file
    QTemporaryDir m_home; // a user's home with launchers and their records
    QString m_launcherEntries; // its applications folder
};

void TestFrontMatching::initTestCase()
{
    QVERIFY(m_others.isValid());
    for (const auto &[name, content] : { std::pair { "google-chrome.desktop", kGoogleChrome },
             std::pair { "com.orvane.OrvaneTabletSetting.desktop", kOurSettings } }) {
        QFile file(m_others.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // In the order of a desktop's data folders: the user's own (Wine's
    // entries among them), Flatpak's exports, the system's, the Snap store's.
    m_folders = { kWineEntries, m_others.path(), kFlatpakEntries, kDebianEntries, kSnapEntries };
    m_appImage = m_others.filePath("Krita-5.2.2-x86_64.appimage");
    QFile appImage(m_appImage);
    QVERIFY(appImage.open(QIODevice::WriteOnly));
    appImage.write("\x7f" "ELF");
    appImage.setPermissions(appImage.permissions() | QFile::ExeOwner);

    // The home: the fixture's files with its own path for @HOME@, Lutris's
    // game library made from its SQL text.
    QVERIFY(m_home.isValid());
    const QByteArray home = QFile::encodeName(m_home.path());
    QDirIterator files(kLauncherHome, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        const QString to = m_home.path() + from.mid(kLauncherHome.size());
        QVERIFY(QDir().mkpath(QFileInfo(to).path()));
        QFile in(from);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        if (!from.endsWith(".lnk"))
            bytes.replace("@HOME@", home);
        QFile out(to);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    {
        QFile sql(m_home.filePath(".local/share/lutris/pga.sql"));
        QVERIFY(sql.open(QIODevice::ReadOnly));
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(m_home.filePath(".local/share/lutris/pga.db"));
        QVERIFY(db.open());
        for (const QByteArray &statement : sql.readAll().split(';')) {
            if (statement.trimmed().isEmpty())
                continue;
            QSqlQuery query(db);
            QVERIFY2(query.exec(QString::fromUtf8(statement)), statement.constData());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("fixture");
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    m_launcherEntries = m_home.filePath(".local/share/applications");
}

QString TestFrontMatching::appliedSet(
    const platform::FrontApplication &front, platform::DesktopApplications &entries, const QStringList &files)
{
    // Sets of every application of the table, the files' first; the same
    // application from another channel has the same name and the same set.
    QStringList all = files;
    for (const platform::DesktopApplication &other : entries.applications())
        all << other.path;
    QVariantMap sets;
    for (const QString &file : std::as_const(all)) {
        const auto other = keyactions::readAppEntry(file, {});
        if (!other) {
            QTest::qFail(qPrintable(file), __FILE__, __LINE__);
            return QString();
        }
        const QStringList keys = sets.keys();
        if (keys.contains(other->identifier, Qt::CaseInsensitive))
            continue;
        sets.insert(other->identifier, QVariantMap { { "OVCFGBoardKey1Cus", other->identifier } });
    }
    // No set goes by a launcher: each stands for what it starts.
    for (const char *launcher : { "flatpak", "env", "wine", "java", "lutris", "bottles-cli" }) {
        if (sets.contains(QLatin1String(launcher))) {
            QTest::qFail(qPrintable(QStringLiteral("a set goes by the launcher ") + QLatin1String(launcher)),
                __FILE__, __LINE__);
            return QString();
        }
    }
    const driver::KeyConfiguration configuration { { "OVCFGBKApp",
        QVariantMap { { "OVCFGBKAppOptions", sets } } } };
    const std::optional<driver::ApplicationSet> set = driver::applicationSet(configuration, false, front);
    return set ? set->key : QString();
}

void TestFrontMatching::realApplications_data()
{
    QTest::addColumn<QByteArray>("wmClass");
    QTest::addColumn<QString>("executable"); // what /proc/PID/exe names
    QTest::addColumn<QString>("flatpakId"); // the sandbox's .flatpak-info
    QTest::addColumn<QString>("appImage"); // the process's APPIMAGE
    QTest::addColumn<QString>("entry"); // the file the user picks in the settings application
    QTest::addColumn<QString>("stored"); // what it stores
    QTest::addColumn<bool>("excepted"); // from the synthesised double click

    const QString debian = kDebianEntries + u'/';
    const QString flatpak = kFlatpakEntries + u'/';
    const QString snap = kSnapEntries + u'/';
    const QString others = m_others.path() + u'/';
    const QString none;
    // GTK 2 capitalises the class of the program name.
    QTest::newRow("gimp") << "gimp-2.10\0Gimp-2.10\0"_ba
                          << "/usr/bin/gimp-2.10" << none << none << debian + "gimp.desktop"
                          << "gimp-2.10" << false;
    QTest::newRow("inkscape") << "inkscape\0Inkscape\0"_ba
                              << "/usr/bin/inkscape" << none << none << debian + "org.inkscape.Inkscape.desktop"
                              << "inkscape" << false;
    // Qt gives the lower-case application name as both; the exception is "Krita".
    QTest::newRow("krita") << "krita\0krita\0"_ba
                           << "/usr/bin/krita" << none << none << debian + "org.kde.krita.desktop"
                           << "krita" << true;
    // A Python program: the window's program is the interpreter.
    QTest::newRow("mypaint") << "mypaint\0Mypaint\0"_ba
                             << "/usr/bin/python3.11" << none << none << debian + "mypaint.desktop"
                             << "mypaint" << false;
    // Debian's Firefox is the ESR, "Firefox ESR" and "firefox-esr" everywhere.
    QTest::newRow("firefox-esr") << "Navigator\0firefox-esr\0"_ba
                                 << "/usr/lib/firefox-esr/firefox-esr" << none << none
                                 << debian + "firefox-esr.desktop" << "firefox-esr" << true;
    // Mozilla's own build, without an entry installed.
    QTest::newRow("firefox") << "Navigator\0firefox\0"_ba
                             << "/usr/lib/firefox/firefox" << none << none << none << none << true;
    // Its Exec line starts a wrapper script.
    QTest::newRow("chromium") << "chromium\0Chromium\0"_ba
                              << "/usr/lib/chromium/chromium" << none << none << debian + "chromium.desktop"
                              << "chromium" << false;
    // Neither the class nor the program is "Google Chrome": the entry, found
    // by its file name, is.
    QTest::newRow("google chrome") << "google-chrome\0Google-chrome\0"_ba
                                   << "/opt/google/chrome/chrome" << none << none
                                   << others + "google-chrome.desktop" << "google-chrome-stable" << true;
    QTest::newRow("the settings application")
        << "OrvaneTabletSetting\0OrvaneTabletSetting\0"_ba
        << "/usr/bin/OrvaneTabletSetting" << none << none << others + "com.orvane.OrvaneTabletSetting.desktop"
        << "OrvaneTabletSetting" << true;
    QTest::newRow("no entry, no exception") << "xterm\0XTerm\0"_ba
                                            << "/usr/bin/xterm" << none << none << none << none << false;

    // Flatpak: the entry runs "flatpak run --command=PROGRAM ... APP-ID";
    // the program file is the one inside the sandbox.
    QTest::newRow("flatpak mypaint") << "mypaint\0Mypaint\0"_ba
                                     << "/usr/bin/python3.11" << "org.mypaint.MyPaint" << none
                                     << flatpak + "org.mypaint.MyPaint.desktop" << "mypaint" << false;
    QTest::newRow("flatpak inkscape") << "inkscape\0Inkscape\0"_ba
                                      << "/app/bin/inkscape" << "org.inkscape.Inkscape" << none
                                      << flatpak + "org.inkscape.Inkscape.desktop" << "inkscape" << false;
    QTest::newRow("flatpak gimp") << "gimp-2.10\0Gimp-2.10\0"_ba
                                  << "/app/bin/gimp-2.10" << "org.gimp.GIMP" << none
                                  << flatpak + "org.gimp.GIMP.desktop" << "gimp-2.10" << false;
    QTest::newRow("flatpak krita") << "krita\0krita\0"_ba
                                   << "/app/bin/krita" << "org.kde.krita" << none
                                   << flatpak + "org.kde.krita.desktop" << "krita" << true;
    // Snap: "env BAMF_DESKTOP_FILE_HINT=... /snap/bin/NAME"; the program
    // runs from the snap's own folder.
    QTest::newRow("snap inkscape") << "inkscape\0Inkscape\0"_ba
                                   << "/snap/inkscape/10555/usr/bin/inkscape" << none << none
                                   << snap + "inkscape_inkscape.desktop" << "inkscape" << false;
    QTest::newRow("snap blender") << "blender\0Blender\0"_ba
                                  << "/snap/blender/4300/blender" << none << none
                                  << snap + "blender_blender.desktop" << "blender" << false;
    // An AppImage runs its program from a mount point of its own.
    QTest::newRow("appimage krita") << "krita\0krita\0"_ba
                                    << "/tmp/.mount_KritaXb3kQp/usr/bin/krita" << none
                                    << "/home/ana/Downloads/Krita-5.2.2-x86_64.appimage" << m_appImage << "Krita"
                                    << true;
    // Wine: the entries lie in subfolders; the windows are named after the
    // program's .exe, the process is Wine's loader.
    QTest::newRow("wine clip studio paint") << "clipstudiopaint.exe\0clipstudiopaint.exe\0"_ba
                                            << "/usr/lib/wine/wine64-preloader" << none << none
                                            << kWineEntries + "/wine/Programs/CLIP STUDIO/CLIP STUDIO PAINT.desktop"
                                            << "clipstudiopaint.exe" << true;
    QTest::newRow("wine firealpaca") << "firealpaca.exe\0firealpaca.exe\0"_ba
                                     << "/usr/lib/wine/wine64-preloader" << none << none
                                     << kWineEntries + "/wine/Programs/FireAlpaca/FireAlpaca.desktop"
                                     << "firealpaca.exe" << true;
    QTest::newRow("wine medibang paint pro")
        << "medibangpaintpro.exe\0medibangpaintpro.exe\0"_ba << "/usr/lib/wine/wine-preloader" << none << none
        << kWineEntries + "/wine/Programs/MediBang Paint Pro/MediBang Paint Pro.desktop" << "medibangpaintpro.exe"
        << true;
}

void TestFrontMatching::realApplications()
{
    QFETCH(QByteArray, wmClass);
    QFETCH(QString, executable);
    QFETCH(QString, flatpakId);
    QFETCH(QString, appImage);
    QFETCH(QString, entry);
    QFETCH(QString, stored);
    QFETCH(bool, excepted);

    platform::DesktopApplications entries(m_folders);
    const platform::FrontApplication front = platform::native::frontApplicationFromWindow(
        wmClass, platform::native::WindowProcess { executable, flatpakId, appImage }, &entries);
    QCOMPARE(driver::isDoubleClickExcepted(front), excepted);
    if (entry.isEmpty())
        return;

    // What the per-application window stores for the picked entry.
    const std::optional<keyactions::AppEntry> app = keyactions::readAppEntry(entry, {});
    QVERIFY(app);
    QCOMPARE(app->identifier, stored);

    QCOMPARE(appliedSet(front, entries, { entry, m_appImage }), stored);
}

// Games and programs that a launcher starts, and the launchers' own windows.
void TestFrontMatching::launchedApplications_data()
{
    QTest::addColumn<QByteArray>("wmClass");
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("flatpakId");
    QTest::addColumn<QString>("desktopEntry"); // the entry the process's environment names
    QTest::addColumn<QStringList>("commandLine");
    QTest::addColumn<QString>("entry"); // the file the user picks, in the home's applications
    QTest::addColumn<QString>("stored"); // what it stores
    QTest::addColumn<QString>("applied"); // the set that applies to the window
    QTest::addColumn<bool>("excepted");

    const QString none;
    const QStringList noCommand;
    const QString proton = "/home/ana/.local/share/Steam/steamapps/common/Proton 8.0/dist/bin/wine64-preloader";
    // Two games of one launcher are two applications; the launcher's window
    // keeps its own set.
    QTest::newRow("steam game") << "steam_app_620\0steam_app_620\0"_ba << proton << none << none << noCommand
                                << "Portal 2.desktop" << "steam_app_620" << "steam_app_620" << false;
    QTest::newRow("another steam game") << "steam_app_220\0steam_app_220\0"_ba << proton << none << none
                                        << noCommand << "Half-Life 2.desktop" << "steam_app_220"
                                        << "steam_app_220" << false;
    QTest::newRow("steam itself") << "steam\0Steam\0"_ba << "/home/ana/.local/share/Steam/ubuntu12_32/steam"
                                  << none << none << noCommand << "steam.desktop" << "steam" << "steam" << false;
    // Lutris: the game's id, through its library, to the program its
    // configuration runs.
    QTest::newRow("lutris wine game")
        << "osu!.exe\0osu!.exe\0"_ba
        << "/home/ana/.local/share/lutris/runners/wine/lutris-GE-Proton8-26-x86_64/bin/wine64-preloader" << none
        << none << noCommand << "net.lutris.osu-2.desktop" << "osu!.exe" << "osu!.exe" << false;
    QTest::newRow("lutris native game")
        << "supertuxkart\0SuperTuxKart\0"_ba << m_home.filePath("Games/supertuxkart/bin/supertuxkart") << none
        << none << noCommand << "net.lutris.supertuxkart-3.desktop" << "supertuxkart" << "supertuxkart" << false;
    QTest::newRow("lutris itself") << "lutris\0Lutris\0"_ba << "/usr/bin/python3.11" << none << none << noCommand
                                   << "net.lutris.Lutris.desktop" << "Lutris" << "Lutris" << false;
    // A game its library does not know: its set never lands on Lutris.
    QTest::newRow("lutris window, game unknown to the library")
        << "lutris\0Lutris\0"_ba << "/usr/bin/python3.11" << none << none << noCommand
        << "net.lutris.tyrian-2000-9.desktop" << "lutris:rungameid/9" << "Lutris" << false;
    // Bottles: the program by its name in the bottle, native or Flatpak.
    QTest::newRow("bottles program")
        << "sai2.exe\0sai2.exe\0"_ba << "/home/ana/.local/share/bottles/runners/soda-7.0-9/bin/wine64-preloader"
        << none << none << noCommand << "Paint Tool SAI.desktop" << "sai2.exe" << "sai2.exe" << false;
    QTest::newRow("bottles flatpak program")
        << "notepad++.exe\0notepad++.exe\0"_ba
        << "/home/ana/.var/app/com.usebottles.bottles/data/bottles/runners/sys-wine-9.0/bin/wine64-preloader"
        << "com.usebottles.bottles" << none << noCommand << "Notepad++.desktop" << "notepad++.exe"
        << "notepad++.exe" << false;
    QTest::newRow("bottles itself") << "bottles\0Bottles\0"_ba << "/app/bin/python3.11" << "com.usebottles.bottles"
                                    << none << noCommand << none << none << none << false;
    // Java: every program's process is "java"; its archive tells them apart.
    QTest::newRow("java program")
        << "sun-awt-X11-XFramePeer\0pixelitor-Pixelitor\0"_ba << "/usr/lib/jvm/java-17-openjdk-amd64/bin/java"
        << none << none
        << QStringList { "/usr/lib/jvm/java-17-openjdk-amd64/bin/java", "-Xmx2g", "-jar",
               "/opt/pixelitor/pixelitor.jar" }
        << "pixelitor.desktop" << "pixelitor.jar" << "pixelitor.jar" << false;
    QTest::newRow("another java program")
        << "sun-awt-X11-XFramePeer\0org-jabref-gui-JabRefMain\0"_ba << "/usr/lib/jvm/java-17-openjdk-amd64/bin/java"
        << none << none << QStringList { "java", "-jar", "/opt/jabref/JabRef.jar" } << "jabref.desktop"
        << "JabRef.jar" << "JabRef.jar" << false;
    // Wine entries without a window class: the program's file, in lower
    // case, is the window's class; excepted from the double click by it.
    QTest::newRow("wine program without a class")
        << "clipstudiopaint.exe\0clipstudiopaint.exe\0"_ba << "/usr/lib/wine/wine64-preloader" << none << none
        << noCommand << "CLIP STUDIO PAINT.desktop" << "clipstudiopaint.exe" << "clipstudiopaint.exe" << true;
    QTest::newRow("wine shortcut without a class")
        << "medibangpaintpro.exe\0medibangpaintpro.exe\0"_ba << "/usr/lib/wine/wine-preloader" << none << none
        << noCommand << "wine/Programs/MediBang Paint Pro/MediBang Paint Pro.desktop" << "medibangpaintpro.exe"
        << "medibangpaintpro.exe" << true;
    // Krita's Windows version, started from a terminal: the Debian package's
    // set is not its set.
    QTest::newRow("wine program without an entry")
        << "krita.exe\0krita.exe\0"_ba << "/usr/lib/wine/wine64-preloader" << none << none << noCommand << none
        << none << none << true;
    // A snap's app other than its main one: "/snap/bin/NAME.APP", found by
    // the entry its process names.
    const QString writer = kSnapAppEntries + "/libreoffice_writer.desktop";
    QTest::newRow("snap app named by its process")
        << "libreoffice-writer\0libreoffice-writer\0"_ba
        << "/snap/libreoffice/310/lib/libreoffice/program/soffice.bin" << none << writer << noCommand << writer
        << "libreoffice.writer" << "libreoffice.writer" << false;
    QTest::newRow("snap app, its process unreadable")
        << "libreoffice-writer\0libreoffice-writer\0"_ba << QString() << none << none << noCommand << writer
        << "libreoffice.writer" << none << false;
}

void TestFrontMatching::launchedApplications()
{
    QFETCH(QByteArray, wmClass);
    QFETCH(QString, executable);
    QFETCH(QString, flatpakId);
    QFETCH(QString, desktopEntry);
    QFETCH(QStringList, commandLine);
    QFETCH(QString, entry);
    QFETCH(QString, stored);
    QFETCH(QString, applied);
    QFETCH(bool, excepted);

    platform::DesktopApplications entries(
        QStringList { m_launcherEntries } + m_folders + QStringList { kSnapAppEntries });
    platform::native::WindowProcess process { executable, flatpakId };
    process.desktopEntry = desktopEntry;
    process.commandLine = commandLine;
    const platform::FrontApplication front = platform::native::frontApplicationFromWindow(wmClass, process, &entries);
    QCOMPARE(driver::isDoubleClickExcepted(front), excepted);
    QStringList files;
    if (!entry.isEmpty()) {
        const QString path = QFileInfo(entry).isAbsolute() ? entry : m_launcherEntries + u'/' + entry;
        const std::optional<keyactions::AppEntry> app = keyactions::readAppEntry(path, {});
        QVERIFY(app);
        QCOMPARE(app->identifier, stored);
        files << path;
    }
    QCOMPARE(appliedSet(front, entries, files), applied);
}

// An AppImage picked in one build applies to the windows of the next: the
// version, the build's commit hash and the machine are no part of its name.
void TestFrontMatching::appImageAcrossBuilds_data()
{
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("stored");

    QTest::newRow("commit hash") << "Inkscape-b0a8486-x86_64.AppImage" << "Inkscape-e86c870-x86_64.AppImage"
                                 << "Inkscape";
    QTest::newRow("version and hash") << "Inkscape-1.3-0e150ed-x86_64.AppImage"
                                      << "Inkscape-b0a8486-x86_64.AppImage" << "Inkscape";
    QTest::newRow("version") << "Krita-5.2.2-x86_64.appimage" << "krita-5.2.3-x86_64.AppImage" << "Krita";
    // A word of hexadecimal letters alone is part of the name.
    QTest::newRow("no number, no hash") << "Tool-deadbeef-x86_64.AppImage" << "Tool-deadbeef-aarch64.AppImage"
                                        << "Tool-deadbeef";
}

void TestFrontMatching::appImageAcrossBuilds()
{
    QFETCH(QString, picked);
    QFETCH(QString, running);
    QFETCH(QString, stored);

    const QString file = m_others.filePath(picked);
    QFile image(file);
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.write("\x7f" "ELF");
    image.setPermissions(image.permissions() | QFile::ExeOwner);
    image.close();
    const std::optional<keyactions::AppEntry> app = keyactions::readAppEntry(file, {});
    QVERIFY(app);
    QCOMPARE(app->identifier, stored);

    const platform::FrontApplication front = platform::native::frontApplicationFromWindow("AppRun\0AppRun\0"_ba,
        platform::native::WindowProcess { "/tmp/.mount_AppXb3kQp/usr/bin/app", QString(), "/home/ana/" + running });
    const driver::KeyConfiguration configuration { { "OVCFGBKApp",
        QVariantMap { { "OVCFGBKAppOptions", QVariantMap { { app->identifier, QVariantMap() } } } } } };
    const std::optional<driver::ApplicationSet> set = driver::applicationSet(configuration, false, front);
    QVERIFY(set);
    QCOMPARE(set->key, stored);
    QVERIFY(QFile::remove(file));
}

// Earlier versions stored an AppImage under its file name: its set still
// applies.
void TestFrontMatching::appImageStoredByItsFile()
{
    platform::DesktopApplications entries(m_folders);
    const platform::FrontApplication front = platform::native::frontApplicationFromWindow("krita\0krita\0"_ba,
        platform::native::WindowProcess {
            "/tmp/.mount_KritaXb3kQp/usr/bin/krita", QString(), "/home/ana/Downloads/Krita-5.2.2-x86_64.appimage" },
        &entries);
    const QString key = QStringLiteral("Krita-5.2.2-x86_64.appimage");
    const driver::KeyConfiguration configuration { { "OVCFGBKApp",
        QVariantMap { { "OVCFGBKAppOptions", QVariantMap { { key, QVariantMap() } } } } } };
    const std::optional<driver::ApplicationSet> set = driver::applicationSet(configuration, false, front);
    QVERIFY(set);
    QCOMPARE(set->key, key);
}

// The entries are read once; an application installed later is found at
// the next front-window change.
void TestFrontMatching::entriesReadAgainAfterAnInstall()
{
    QTemporaryDir folder;
    platform::DesktopApplications entries({ folder.path() });
    QVERIFY(QDir(folder.path()).mkpath("wine/Programs/CLIP STUDIO"));
    QVERIFY(!entries.find({ "Gimp-2.10", "gimp-2.10" }, { "gimp-2.10" }));
    QVERIFY(!entries.find({ "clipstudiopaint.exe" }, {}));
    // Copied within the file system's time step of the first reading: the
    // folder's time may not have moved, and the install is still seen.
    QFile::copy(kDebianEntries + "/gimp.desktop", folder.filePath("gimp.desktop"));
    const std::optional<platform::DesktopApplication> gimp
        = entries.find({ "Gimp-2.10", "gimp-2.10" }, { "gimp-2.10" });
    QVERIFY(gimp);
    QCOMPARE(gimp->name, "GNU Image Manipulation Program");
    QCOMPARE(gimp->fileId, "gimp");
    // Into a subfolder: only the subfolder's time changes.
    const QString wine = folder.filePath("wine/Programs/CLIP STUDIO");
    QFile::copy(kWineEntries + "/wine/Programs/CLIP STUDIO/CLIP STUDIO PAINT.desktop",
        wine + "/CLIP STUDIO PAINT.desktop");
    const std::optional<platform::DesktopApplication> clip = entries.find({ "clipstudiopaint.exe" }, {});
    QVERIFY(clip);
    QCOMPARE(clip->fileId, "wine-Programs-CLIP STUDIO-CLIP STUDIO PAINT");
    QCOMPARE(clip->name, "CLIP STUDIO PAINT");
}

// An applications folder whose time lies ahead of the clock (copied from a
// machine whose clock ran ahead) is read once, not again at every change of
// the front window; an install, which gives it the clock's time, is seen.
void TestFrontMatching::folderAheadOfTheClockReadOnce()
{
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.path());
    const auto setFolderTime = [&](qint64 seconds) {
        const timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
        QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    };
    const qint64 ahead = QDateTime::currentSecsSinceEpoch() + 24 * 3600;
    QVERIFY(QFile::copy(kDebianEntries + "/gimp.desktop", folder.filePath("gimp.desktop")));
    setFolderTime(ahead);
    platform::DesktopApplications entries({ folder.path() });
    QVERIFY(entries.find({ "Gimp-2.10" }, { "gimp-2.10" }));
    // Gone behind the reading's back, the folder's time put back: the first
    // reading stands.
    QVERIFY(QFile::remove(folder.filePath("gimp.desktop")));
    setFolderTime(ahead);
    QVERIFY(entries.find({ "Gimp-2.10" }, { "gimp-2.10" }));
    setFolderTime(QDateTime::currentSecsSinceEpoch() - 3600);
    QVERIFY(!entries.find({ "Gimp-2.10" }, { "gimp-2.10" }));
}

QTEST_GUILESS_MAIN(TestFrontMatching)
#include "tst_frontmatching.moc"
