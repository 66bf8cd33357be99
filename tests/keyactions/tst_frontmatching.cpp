// One application, two programs: the settings application stores a
// per-application set under the identifier of the desktop entry the user
// picks, the driver sees the front window's WM_CLASS and process. The table
// holds real applications with the entries their install channels write
// (tests/fixtures/desktop*: Debian packages, Flathub's exports, the Snap
// store's, Wine's menu entries in subfolders) and what their windows and
// processes show on X11: each one's set applies while its window is in
// front, no other's does, and the double-click exceptions find the
// applications they name.

#include <QDateTime>
#include <QDir>
#include <QFile>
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
    void appImageStoredByItsFile();
    void entriesReadAgainAfterAnInstall();
    void folderAheadOfTheClockReadOnce();

private:
    QTemporaryDir m_others;
    QStringList m_folders;
    QString m_appImage; // a downloaded AppImage, picked as a file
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

    // Sets of every application of the table, this one's first; the same
    // application from another channel has the same name and the same set.
    QStringList files { entry, m_appImage };
    for (const platform::DesktopApplication &other : entries.applications())
        files << other.path;
    QVariantMap sets;
    for (const QString &file : std::as_const(files)) {
        const auto other = keyactions::readAppEntry(file, {});
        QVERIFY2(other, qPrintable(file));
        const QStringList keys = sets.keys();
        if (keys.contains(other->identifier, Qt::CaseInsensitive))
            continue;
        sets.insert(other->identifier, QVariantMap { { "OVCFGBoardKey1Cus", other->identifier } });
    }
    QVERIFY(!sets.contains("flatpak") && !sets.contains("env") && !sets.contains("wine"));
    const driver::KeyConfiguration configuration { { "OVCFGBKApp",
        QVariantMap { { "OVCFGBKAppOptions", sets } } } };
    const std::optional<driver::ApplicationSet> set = driver::applicationSet(configuration, false, front);
    QVERIFY(set);
    QCOMPARE(set->key, stored);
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
