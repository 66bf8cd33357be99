// The applications a user picks: desktop entries and executables read for
// their title, window class, icon and launch path; the lookup of an
// installed entry by its window class; icons found in the icon themes.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "keyactions/appentry.h"

using namespace keyactions;

namespace {

// Creates every missing parent folder first, so a case can write into a subfolder that does not
// yet exist. If the open fails, QVERIFY records the failure and returns from this helper only. The
// extra permissions are added to the file's current ones after it is closed, for example ExeOwner
// to make a script runnable.
void write(const QString &path, const QByteArray &content, QFile::Permissions extra = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // An empty flag set leaves the permissions as they were, so plain data files keep their
    // defaults.
    if (extra)
        file.setPermissions(file.permissions() | extra);
}

} // namespace

// Every slot reads applications, entries and icons only through the XDG variables, and init points
// them into a temporary folder, so lookups see only the files this test writes.
class TestAppEntry : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function, so the environment and icon files are set up
    // again before every slot.
    void init();
    void readsEntries_data();
    void readsEntries();
    void findsByWindowClass();
    void searchesLocalisedFields_data();
    void searchesLocalisedFields();
    void iconsFromThemes();

private:
    // The temporary folder lives as long as the test object, so files written by one test function
    // are still there for the later ones.
    QTemporaryDir m_dir;
    QString m_home; // $XDG_DATA_HOME
    QString m_system; // the one folder of $XDG_DATA_DIRS
};

// The variables are set before any lookup runs, because readAppEntry, findAppEntry and
// iconFilePath search the folders they name.
void TestAppEntry::init()
{
    QVERIFY(m_dir.isValid());
    m_home = m_dir.filePath(QStringLiteral("home"));
    m_system = m_dir.filePath(QStringLiteral("system"));
    qputenv("XDG_DATA_HOME", m_home.toUtf8());
    qputenv("XDG_DATA_DIRS", m_system.toUtf8());
    // Two sizes of the same icon let the rows check that the largest one is chosen, 256x256 over
    // 48x48.
    write(m_system + QStringLiteral("/icons/hicolor/48x48/apps/scribble.png"), "png");
    write(m_system + QStringLiteral("/icons/hicolor/256x256/apps/scribble.png"), "png");
    // paint has both a scalable SVG and a 32x32 PNG, so the rows can check that the scalable one
    // wins.
    write(m_system + QStringLiteral("/icons/hicolor/scalable/apps/paint.svg"), "<svg/>");
    write(m_system + QStringLiteral("/icons/hicolor/32x32/apps/paint.png"), "png");
    // old exists only under pixmaps, outside any icon theme, to test that folder as a fallback.
    write(m_system + QStringLiteral("/pixmaps/old.xpm"), "xpm");
}

// Each row is written to picked/<fileName> and read with the given languages; when read is false,
// the remaining columns are not checked.
void TestAppEntry::readsEntries_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("icon"); // relative to the system folder; empty: none

    // The entry has German and simplified Chinese names, plus a second group, Desktop Action New,
    // with a Name of its own that must not replace the entry's title.
    const QByteArray scribble = "[Desktop Entry]\nType=Application\nName=Scribble\nName[de]=Kritzel\n"
                                "Name[zh_CN]=涂鸦\nExec=/opt/scribble/bin/scribble %F\nIcon=scribble\n"
                                "StartupWMClass=ScribbleApp\n[Desktop Action New]\nName=New window\n";
    // StartupWMClass gives the identifier directly, and of the two scribble icons the 256x256 one
    // is returned.
    QTest::newRow("class and largest icon") << scribble << "scribble.desktop" << QStringList { "en" } << true
                                            << "Scribble" << "ScribbleApp"
                                            << "icons/hicolor/256x256/apps/scribble.png";
    // "de-AT" has no Name[de-AT] or Name[de_AT], so it falls back to its language and gives
    // Name[de]; "en" is never reached.
    QTest::newRow("localised by region") << scribble << "scribble.desktop" << QStringList { "de-AT", "en" }
                                         << true << "Kritzel" << "ScribbleApp"
                                         << "icons/hicolor/256x256/apps/scribble.png";
    // The script tag "zh-Hans" has to find the Name[zh_CN] key.
    QTest::newRow("simplified Chinese") << scribble << "scribble.desktop" << QStringList { "zh-Hans" } << true
                                        << QString::fromUtf8("涂鸦") << "ScribbleApp"
                                        << "icons/hicolor/256x256/apps/scribble.png";
    // With no StartupWMClass, the identifier is the file name of the quoted program; the quotes
    // keep the space, so "/usr/bin/paint tool" gives "paint tool".
    QTest::newRow("class from the program, drawn icon")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Paint\nExec=\"/usr/bin/paint tool\" --new %u\n"
                      "Icon=paint\n")
        << "paint.desktop" << QStringList { "en" } << true << "Paint" << "paint tool"
        << "icons/hicolor/scalable/apps/paint.svg";
    // The \s escape becomes a space in the title, an empty language list selects the plain Name,
    // and the icon "old" is found only in pixmaps.
    QTest::newRow("pixmaps, escaped name")
        << QByteArray("[Desktop Entry]\nName=Old\\sTool\nType=Application\nExec=oldtool\nIcon=old\n")
        << "old.desktop" << QStringList {} << true << "Old Tool" << "oldtool" << "pixmaps/old.xpm";
    // An icon name that no folder has does not reject the entry; it only leaves iconPath empty.
    QTest::newRow("no icon") << QByteArray("[Desktop Entry]\nType=Application\nName=Bare\nExec=bare\nIcon=gone\n")
                             << "bare.desktop" << QStringList {} << true << "Bare" << "bare" << "";
    // The program the Exec line really runs, whatever starts it.
    QTest::newRow("flatpak without --command: the application id")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Text Editor\n"
                      "Exec=/usr/bin/flatpak run --branch=stable --arch=x86_64 org.gnome.TextEditor %U\n")
        << "org.gnome.TextEditor.desktop" << QStringList {} << true << "Text Editor" << "org.gnome.TextEditor" << "";
    // With --command, its program's file name "tool-1.2" is the identifier, not the application
    // ref that follows.
    QTest::newRow("flatpak ref, --command with a path")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Tool\n"
                      "Exec=flatpak run --command /app/bin/tool-1.2 app/org.example.Tool/x86_64/stable\n")
        << "tool.desktop" << QStringList {} << true << "Tool" << "tool-1.2" << "";
    // --branch and --arch take the next word as their value here, so "stable" and "x86_64" are not
    // taken as the application; --command then names "inkscape".
    QTest::newRow("flatpak options with their values as separate words")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Inkscape\n"
                      "Exec=flatpak run --branch stable --arch x86_64 --command inkscape "
                      "org.inkscape.Inkscape %F\n")
        << "inkscape.desktop" << QStringList {} << true << "Inkscape" << "inkscape" << "";
    // --user takes no value, so the first word after the option values, org.gimp.GIMP, is the
    // application id.
    QTest::newRow("flatpak options with separate values, no --command")
        << QByteArray("[Desktop Entry]\nType=Application\nName=GIMP\n"
                      "Exec=flatpak run --user --branch stable --arch x86_64 org.gimp.GIMP %U\n")
        << "gimp.desktop" << QStringList {} << true << "GIMP" << "org.gimp.GIMP" << "";
    // -u consumes GTK_MODULES, LANG=C.UTF-8 is an assignment, and the quoted program path with a
    // space gives its file name "tool".
    QTest::newRow("env with options and assignments")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Tool\n"
                      "Exec=env -u GTK_MODULES LANG=C.UTF-8 \"/opt/my tool/bin/tool\" %F\n")
        << "tool.desktop" << QStringList {} << true << "Tool" << "tool" << "";
    // The word after "run" is the program, "blender".
    QTest::newRow("snap run") << QByteArray("[Desktop Entry]\nType=Application\nName=Blender\n"
                                            "Exec=/usr/bin/snap run blender %f\n")
                              << "blender.desktop" << QStringList {} << true << "Blender" << "blender" << "";
    // As an AppImage integration writes it.
    QTest::newRow("appimage entry")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Krita\n"
                      "Exec=\"/home/ana/Applications/Krita-5.2.2-x86_64.appimage\" %F\n")
        << "appimagekit-krita.desktop" << QStringList {} << true << "Krita" << "Krita" << "";
    // env with only an assignment leaves no program, so there is no window class and no entry.
    QTest::newRow("env without a program")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Nothing\nExec=env FOO=1\n") << "nothing.desktop"
        << QStringList {} << false << "" << "" << "";
    // Only Type=Application is accepted.
    QTest::newRow("a link is no application")
        << QByteArray("[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n") << "site.desktop"
        << QStringList {} << false << "" << "" << "";
    // An entry without a Name is rejected even though it has a program.
    QTest::newRow("no name") << QByteArray("[Desktop Entry]\nType=Application\nExec=x\n") << "x.desktop"
                             << QStringList {} << false << "" << "" << "";
    // The unclosed quote in Exec yields no program, and so no window class, which rejects the
    // entry.
    QTest::newRow("no window class") << QByteArray("[Desktop Entry]\nType=Application\nName=Y\nExec=\"y\n")
                                     << "y.desktop" << QStringList {} << false << "" << "" << "";
    // Name counts only inside the [Desktop Entry] group, so this entry has no title.
    QTest::newRow("name outside the entry")
        << QByteArray("[Other]\nName=Z\n[Desktop Entry]\nType=Application\nExec=z\n") << "z.desktop"
        << QStringList {} << false << "" << "" << "";
    // The explicit length 9 keeps the NUL byte and the 0xff byte; built from the literal alone,
    // the array would stop at the NUL.
    QTest::newRow("not an entry at all") << QByteArray("garbage\0\xff", 9) << "g.desktop" << QStringList {}
                                         << false << "" << "" << "";
    // A text file that is neither an entry nor executable gives nothing.
    QTest::newRow("plain file") << QByteArray("data") << "notes.txt" << QStringList {} << false << "" << ""
                                << "";
}

void TestAppEntry::readsEntries()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, fileName);
    QFETCH(QStringList, languages);
    QFETCH(bool, read);
    QFETCH(QString, title);
    QFETCH(QString, identifier);
    QFETCH(QString, icon);

    // picked/ is outside the XDG folders, so the entry is read from where it was picked rather
    // than found by a search.
    const QString path = m_dir.filePath(QStringLiteral("picked/") + fileName);
    write(path, content);
    const std::optional<AppEntry> app = readAppEntry(path, languages);
    QCOMPARE(app.has_value(), read);
    if (!read)
        return;
    QCOMPARE(app->title, title);
    QCOMPARE(app->identifier, identifier);
    // An empty icon column means a null path is expected; otherwise the path is rebuilt from the
    // system folder, e.g. m_system + "/pixmaps/old.xpm".
    QCOMPARE(app->iconPath, icon.isEmpty() ? QString() : m_system + QLatin1Char('/') + icon);
    // The launch path is the picked file itself, whichever folder it came from.
    QCOMPARE(app->launchPath, path);
}

// Covers both readAppEntry on things that are not desktop entries and findAppEntry searching the
// applications folders.
void TestAppEntry::findsByWindowClass()
{
    // An executable stands for itself.
    const QString tool = m_dir.filePath(QStringLiteral("bin/drawtool"));
    // A shebang script marked executable for its owner is read as an application of its own.
    write(tool, "#!/bin/sh\n", QFile::ExeOwner);
    AppEntry drawtool;
    drawtool.title = drawtool.identifier = QStringLiteral("drawtool");
    drawtool.launchPath = tool;
    // The whole struct is compared, so every field besides title, identifier and launchPath, the
    // icon included, must stay at its default.
    QCOMPARE(readAppEntry(tool, {}), std::optional(drawtool));
    // A folder or a missing file is none.
    QVERIFY(!readAppEntry(m_dir.path(), {}));
    QVERIFY(!readAppEntry(m_dir.filePath(QStringLiteral("missing.desktop")), {}));

    // mine and theirs share the class "Shared", one in the user folder and one in the system
    // folder; other has no StartupWMClass, so its class comes from its program "other".
    write(m_home + QStringLiteral("/applications/mine.desktop"),
        "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\nStartupWMClass=Shared\n");
    write(m_system + QStringLiteral("/applications/theirs.desktop"),
        "[Desktop Entry]\nType=Application\nName=Theirs\nExec=theirs\nStartupWMClass=Shared\n");
    write(m_system + QStringLiteral("/applications/other.desktop"),
        "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n");
    // The user folder comes first, then each folder of XDG_DATA_DIRS; this order decides which
    // entry wins for "Shared" below.
    QCOMPARE(applicationsFolders(),
        (QStringList { m_home + QStringLiteral("/applications"), m_system + QStringLiteral("/applications") }));
    // In a subfolder, as Wine writes its menu.
    write(m_home + QStringLiteral("/applications/wine/Programs/Paint Tool/Paint Tool.desktop"),
        "[Desktop Entry]\nName=Paint Tool\nExec=env WINEPREFIX=\"/home/ana/.wine\" wine C:\\\\x.lnk\n"
        "Type=Application\nStartupWMClass=painttool.exe\n");
    // Found several folders deep by its StartupWMClass, even though its Exec runs env with an
    // assignment.
    QCOMPARE(findAppEntry(QStringLiteral("painttool.exe"), {})->title, QStringLiteral("Paint Tool"));
    // The user's own entry comes first.
    QCOMPARE(findAppEntry(QStringLiteral("Shared"), {})->title, QStringLiteral("Mine"));
    // Without StartupWMClass, the class derived from the program is what gets matched.
    QCOMPARE(findAppEntry(QStringLiteral("other"), {})->title, QStringLiteral("Other"));
    QVERIFY(!findAppEntry(QStringLiteral("nobody"), {}));
    // An empty class matches nothing, not even entries without a class of their own.
    QVERIFY(!findAppEntry(QString(), {}));
}

// Every row searches the same painttool entry written in searchesLocalisedFields, read with the
// row's languages.
void TestAppEntry::searchesLocalisedFields_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("found");

    const QStringList de { QStringLiteral("de-DE") };
    // The search ignores case and matches part of a field: "raster" is found in "Raster Graphics
    // Editor".
    QTest::newRow("generic name") << QStringList {} << "raster" << true;
    QTest::newRow("translated generic name") << de << "rastergrafik" << true;
    // With de-DE, GenericName[de] replaces the English GenericName, so the English text no longer
    // matches.
    QTest::newRow("untranslated one when translated") << de << "raster graphics" << false;
    QTest::newRow("keyword") << QStringList {} << "draw" << true;
    // The capitals still match "zeichnen" in Keywords[de], because case is ignored.
    QTest::newRow("translated keyword") << de << "ZEICHNEN" << true;
    // Without languages only the plain Keywords are searched, so the German ones are not found.
    QTest::newRow("keyword of another language") << QStringList {} << "zeichnen" << false;
    // The escaped semicolon keeps "a;b" as one keyword instead of splitting it into "a" and "b".
    QTest::newRow("escaped semicolon in a keyword") << QStringList {} << "a;b" << true;
    // The program's file name is searched in any language.
    QTest::newRow("program") << de << "painttool" << true;
    // The env assignment before the program is not part of the program.
    QTest::newRow("env's assignment is not the program") << de << "GDK_BACKEND" << false;
    // Only the program's file name is searched, not the folder it lies in.
    QTest::newRow("program's folder") << de << "/opt" << false;
    QTest::newRow("comment is not searched") << QStringList {} << "pictures" << false;
    // Two spaces count as empty text, so every entry matches.
    QTest::newRow("empty text finds all") << de << "  " << true;
}

void TestAppEntry::searchesLocalisedFields()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, search);
    QFETCH(bool, found);
    // Every row writes the same file again, so each row reads exactly this content.
    const QString path = m_dir.filePath(QStringLiteral("picked/painttool.desktop"));
    write(path,
        "[Desktop Entry]\nType=Application\nName=Paint Tool\nName[de]=Malwerkzeug\n"
        "GenericName=Raster Graphics Editor\nGenericName[de]=Rastergrafik-Editor\n"
        "Comment=Paint pictures\nKeywords=paint;draw;a\\;b;\nKeywords[de]=malen;zeichnen;\n"
        "Exec=env GDK_BACKEND=x11 /opt/painttool/bin/painttool %F\n");
    const std::optional<AppEntry> app = readAppEntry(path, languages);
    QVERIFY(app);
    // The program is the file name of the word after env's assignment,
    // "/opt/painttool/bin/painttool" giving "painttool".
    QCOMPARE(app->program, QStringLiteral("painttool"));
    QCOMPARE(matchesSearch(*app, search), found);
}

void TestAppEntry::iconsFromThemes()
{
    const QString absolute = m_system + QStringLiteral("/pixmaps/old.xpm");
    // An absolute path to an existing file comes back unchanged, while an absolute path to a
    // missing file gives an empty result.
    QCOMPARE(iconFilePath(absolute), absolute);
    QCOMPARE(iconFilePath(m_system + QStringLiteral("/pixmaps/none.png")), QString());
    // A bare name is looked up in the hicolor theme, where the scalable SVG wins over the 32x32
    // PNG.
    QCOMPARE(iconFilePath(QStringLiteral("paint")), m_system + QStringLiteral("/icons/hicolor/scalable/apps/paint.svg"));
    // A name never leaves the themes.
    QCOMPARE(iconFilePath(QStringLiteral("../pixmaps/old")), QString());
    // An empty name gives an empty path.
    QCOMPARE(iconFilePath(QString()), QString());
}

QTEST_GUILESS_MAIN(TestAppEntry)
#include "tst_appentry.moc"
