// The application chooser as a user meets it on a desktop with applications
// of every install channel (the entries of tests/fixtures/desktop*, placed
// where Debian, Flatpak, Snap and Wine put them): what it lists and how,
// what a choice yields (the identifier the windows store), picking by
// keyboard, any other program through the file panel, the names assistive
// technologies read, and a render of it.

#include <QAccessible>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "controls/orvanebutton.h"
#include "controls/orvanetextfield.h"
#include "keyactions/appchooser.h"
#include "support_editorrun.h"

using namespace keyactions;

namespace {

const QString kFixtures = QStringLiteral(OV_FIXTURES);

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Copies the entries of a fixture folder, subfolders included, into folder;
// "/snap/" in their texts becomes snapRoot (the Snap store names its icons
// by absolute paths).
void copyEntries(const QString &from, const QString &folder, const QString &snapRoot)
{
    QDirIterator walk(from, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        write(folder + path.mid(from.size()), file.readAll().replace("/snap/", snapRoot.toUtf8() + '/'));
    }
}

// An icon as the themes hold one: a coloured tile with the name's initial.
void icon(const QString &path, const QString &name)
{
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromHsv(int(qHash(name) % 360), 160, 200));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 12, 12);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(32);
    font.setBold(true);
    painter.setFont(font);
    // "org.kde.krita" -> K, Wine's "3D56_CLIPStudioPaint.0" -> C.
    const QString word
        = name.endsWith(QLatin1String(".0")) ? name.section(u'_', 1).chopped(2) : name.section(u'.', -1);
    painter.drawText(picture.rect(), Qt::AlignCenter, word.left(1).toUpper());
    painter.end();
    QDir().mkpath(QFileInfo(path).path());
    QVERIFY(picture.save(path));
}

struct Desktop : EditorFixture
{
    Desktop()
    {
        QVERIFY(dir.isValid());
        // A KDE session whose programs the entries' TryExec names are
        // installed.
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        const QString bin = dir.filePath(QStringLiteral("usr/bin"));
        for (const char *program : { "mypaint", "gimp-2.10", "inkscape" })
            executable(bin + u'/' + QLatin1String(program));
        qputenv("PATH", bin.toUtf8() + ':' + savedPath);
        const QString home = dir.filePath(QStringLiteral("home/.local/share"));
        const QString flatpak = dir.filePath(QStringLiteral("var/lib/flatpak/exports/share"));
        const QString system = dir.filePath(QStringLiteral("usr/share"));
        const QString snap = dir.filePath(QStringLiteral("var/lib/snapd/desktop"));
        snapRoot = dir.filePath(QStringLiteral("snap"));
        qputenv("XDG_DATA_HOME", home.toUtf8());
        qputenv("XDG_DATA_DIRS", (flatpak + u':' + system + u':' + snap).toUtf8());
        copyEntries(
            kFixtures + QStringLiteral("/desktop-wine"), home + QStringLiteral("/applications"), snapRoot);
        copyEntries(kFixtures + QStringLiteral("/desktop-flatpak"), flatpak + QStringLiteral("/applications"),
            snapRoot);
        copyEntries(
            kFixtures + QStringLiteral("/desktop"), system + QStringLiteral("/applications"), snapRoot);
        copyEntries(
            kFixtures + QStringLiteral("/desktop-snap"), snap + QStringLiteral("/applications"), snapRoot);
        // Each channel's icons where it puts them: Flatpak's exports, the
        // system's themes, the snap's own files, Wine's in the user's theme.
        const std::pair<QString, const char *> icons[] = {
            { flatpak, "org.mypaint.MyPaint" },
            { flatpak, "org.inkscape.Inkscape" },
            { flatpak, "org.gimp.GIMP" },
            { flatpak, "org.kde.krita" },
            { system, "gimp" },
            { system, "chromium" },
            { system, "firefox-esr" },
            { home, "3D56_CLIPStudioPaint.0" },
            { home, "7C2A_FireAlpaca.0" },
            { home, "0B41_MediBangPaintPro.0" },
        };
        for (const auto &[folder, name] : icons) {
            icon(folder + QStringLiteral("/icons/hicolor/64x64/apps/") + QLatin1String(name)
                    + QStringLiteral(".png"),
                QLatin1String(name));
        }
        icon(snapRoot
                + QStringLiteral(
                    "/inkscape/current/share/icons/hicolor/256x256/apps/org.inkscape.Inkscape.png"),
            QStringLiteral("inkscape"));
        write(snapRoot + QStringLiteral("/blender/4300/blender.svg"),
            "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><circle cx='32' cy='32' r='26' "
            "fill='#e87d0d'/><circle cx='36' cy='30' r='11' fill='#fff'/><circle cx='36' cy='30' r='6' "
            "fill='#265787'/></svg>");
        // A helper entry no one picks.
        write(system + QStringLiteral("/applications/display-im6.q16.desktop"),
            "[Desktop Entry]\nType=Application\nName=ImageMagick (display Q16)\nExec=display-im6.q16 %F\n"
            "NoDisplay=true\n");
        context.alert = [this](QWidget *, const QString &text) { alerts << text; };
    }
    ~Desktop()
    {
        qputenv("PATH", savedPath);
        qputenv("XDG_CURRENT_DESKTOP", savedDesktop);
    }

    static void executable(const QString &path)
    {
        write(path, "#!/bin/sh\n");
        QFile(path).setPermissions(QFile(path).permissions() | QFile::ExeOwner);
    }

    // An entry of the user's own applications folder.
    void entry(const QString &fileName, const QByteArray &lines)
    {
        write(dir.filePath(QStringLiteral("home/.local/share/applications/")) + fileName,
            "[Desktop Entry]\nType=Application\n" + lines);
    }

    QStringList titles(const AppChooser &chooser) const
    {
        QStringList out;
        for (int row = 0; row < chooser.list()->count(); ++row) {
            if (!chooser.list()->item(row)->isHidden())
                out << chooser.list()->item(row)->text();
        }
        return out;
    }

    std::optional<AppEntry> run(AppChooser &chooser, const std::function<void()> &answer)
    {
        std::optional<AppEntry> chosen;
        EditorFixture::run(
            chooser,
            [&] {
                chosen = chooser.runModal();
                return chosen ? 1 : 0;
            },
            answer);
        return chosen;
    }

    const QByteArray savedPath = qgetenv("PATH");
    const QByteArray savedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    QTemporaryDir dir;
    QString snapRoot;
    QStringList alerts;
};

} // namespace

class TestAppChooser : public QObject
{
    Q_OBJECT
private slots:
    void listsEveryChannel();
    void choices_data();
    void choices();
    void searchesWhatUsersType_data();
    void searchesWhatUsersType();
    void listsWhatTheDesktopShows_data();
    void listsWhatTheDesktopShows();
    void oneRowPerApplication();
    void keyboardAndAccessibility();
};

void TestAppChooser::listsEveryChannel()
{
    Desktop d;
    AppChooser chooser(d.context, QStringLiteral("Choose"));
    // By Name, sorted; the same application from several channels once per
    // entry, told apart by its channel; the NoDisplay helper left out; the
    // entries of Wine's subfolders in.
    QCOMPARE(d.titles(chooser),
        (QStringList { "Blender", "Chromium Web Browser", "CLIP STUDIO PAINT", "FireAlpaca", "Firefox ESR",
            "GNU Image Manipulation Program (Flatpak)", "GNU Image Manipulation Program",
            "Inkscape (Flatpak)", "Inkscape (Snap)", "Krita", "MediBang Paint Pro", "MyPaint (Flatpak)",
            "MyPaint" }));
    // Flatpak's Inkscape hides Debian's (the same file id, in an earlier
    // folder); the Snap's is there beside it, with its own icon.
    std::vector<QString> inkscapes;
    for (const AppEntry &app : chooser.applications()) {
        if (app.title == QLatin1String("Inkscape"))
            inkscapes.push_back(app.iconPath);
        QVERIFY2(!app.identifier.isEmpty(), qPrintable(app.title));
    }
    QCOMPARE(inkscapes.size(), std::size_t(2));
    QVERIFY(
        inkscapes[0].contains(QLatin1String("flatpak")) != inkscapes[1].contains(QLatin1String("flatpak")));
    // Every listed application shows a picture of its own.
    for (int row = 0; row < chooser.list()->count(); ++row) {
        const QListWidgetItem *item = chooser.list()->item(row);
        const AppEntry &app = chooser.applications()[std::size_t(item->data(Qt::UserRole).toInt())];
        QVERIFY(item->text().startsWith(app.title));
        QVERIFY2(!app.iconPath.isEmpty() && !item->icon().isNull(), qPrintable(app.title));
    }
}

void TestAppChooser::choices_data()
{
    QTest::addColumn<QString>("search"); // typed, then the first match picked
    QTest::addColumn<QString>("file"); // or this file through "Other Program…"
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("identifier");

    QTest::newRow("flatpak without a class") << "mypaint"
                                             << ""
                                             << "MyPaint"
                                             << "mypaint";
    QTest::newRow("flatpak gimp") << "gnu"
                                  << ""
                                  << "GNU Image Manipulation Program"
                                  << "gimp-2.10";
    QTest::newRow("snap") << "blend"
                          << ""
                          << "Blender"
                          << "blender";
    QTest::newRow("wine in a subfolder") << "clip studio"
                                         << ""
                                         << "CLIP STUDIO PAINT"
                                         << "clipstudiopaint.exe";
    QTest::newRow("debian") << "firefox"
                            << ""
                            << "Firefox ESR"
                            << "firefox-esr";
    QTest::newRow("appimage as a file") << ""
                                        << "Krita-5.2.2-x86_64.appimage"
                                        << "Krita"
                                        << "Krita";
    QTest::newRow("program as a file") << ""
                                       << "paint-tool"
                                       << "paint-tool"
                                       << "paint-tool";
    QTest::newRow("no match: nothing to pick") << "photoshop"
                                               << ""
                                               << ""
                                               << "";
}

void TestAppChooser::choices()
{
    QFETCH(QString, search);
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QString, identifier);
    Desktop d;
    if (!file.isEmpty()) {
        file = d.dir.filePath(QStringLiteral("Downloads/") + file);
        write(file,
            "\x7f"
            "ELF");
        QFile(file).setPermissions(QFile(file).permissions() | QFile::ExeOwner);
    }
    AppChooser chooser(d.context, QStringLiteral("Choose"));
    const std::optional<AppEntry> chosen = d.run(chooser, [&] {
        if (!file.isEmpty()) {
            d.sim.filePanels.queueAnswer(file);
            chooser.clickOther();
            return;
        }
        chooser.searchField()->setText(search);
        QVERIFY(chooser.okButton()->isEnabled() == !title.isEmpty());
        chooser.clickOK();
    });
    QVERIFY(d.alerts.isEmpty());
    QCOMPARE(chosen.has_value(), !title.isEmpty());
    if (!chosen)
        return;
    QCOMPARE(chosen->title, title);
    QCOMPARE(chosen->identifier, identifier);
}

void TestAppChooser::searchesWhatUsersType_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("generic name")
        << "image editor"
        << QStringList { "GNU Image Manipulation Program (Flatpak)", "GNU Image Manipulation Program" };
    QTest::newRow("generic name, other case") << "WEB BROWSER"
                                              << QStringList { "Chromium Web Browser", "Firefox ESR" };
    QTest::newRow("keyword") << "sculpt" << QStringList { "Blender" };
    QTest::newRow("keyword of several") << "illustration"
                                        << QStringList { "GNU Image Manipulation Program", "Inkscape (Flatpak)",
                                               "Inkscape (Snap)" };
    // Debian's, a Flatpak's --command and Wine's program.
    QTest::newRow("program") << "firefox-esr" << QStringList { "Firefox ESR" };
    QTest::newRow("program of a flatpak")
        << "gimp-2"
        << QStringList { "GNU Image Manipulation Program (Flatpak)", "GNU Image Manipulation Program" };
    QTest::newRow("blanks round the text") << "  sculpt " << QStringList { "Blender" };
    QTest::newRow("the channel a row names") << "(snap" << QStringList { "Inkscape (Snap)" };
    QTest::newRow("nothing has it") << "spreadsheet" << QStringList {};
}

// Typed into the search field, what users call an application finds it:
// its generic name, a keyword or its program as well as its title.
void TestAppChooser::searchesWhatUsersType()
{
    QFETCH(QString, search);
    QFETCH(QStringList, titles);
    Desktop d;
    AppChooser chooser(d.context, QStringLiteral("Choose"));
    chooser.searchField()->setText(search);
    QCOMPARE(d.titles(chooser), titles);
    QCOMPARE(chooser.okButton()->isEnabled(), !titles.isEmpty());
    if (!titles.isEmpty())
        QCOMPARE(chooser.list()->currentItem()->text(), titles.first());
    chooser.searchField()->clear();
    QCOMPARE(d.titles(chooser).size(), 13);
}

void TestAppChooser::listsWhatTheDesktopShows_data()
{
    QTest::addColumn<QByteArray>("desktops"); // $XDG_CURRENT_DESKTOP
    QTest::addColumn<QStringList>("shown"); // of the entries below

    QTest::newRow("KDE") << QByteArray("KDE") << QStringList { "KColorChooser", "Tux Paint" };
    QTest::newRow("GNOME on Ubuntu") << QByteArray("ubuntu:GNOME") << QStringList { "Extensions", "Tux Paint" };
    QTest::newRow("Xfce") << QByteArray("XFCE") << QStringList { "Network", "Tux Paint" };
    QTest::newRow("no desktop named") << QByteArray() << QStringList { "Network", "Tux Paint" };
    // Names compare exactly, as the desktops compare them.
    QTest::newRow("a desktop named in another case") << QByteArray("kde") << QStringList { "Network", "Tux Paint" };
}

// The entries the running desktop's menus leave out are not listed: those
// whose OnlyShowIn names other desktops only, whose NotShowIn names it, and
// whose TryExec program is not installed.
void TestAppChooser::listsWhatTheDesktopShows()
{
    QFETCH(QByteArray, desktops);
    QFETCH(QStringList, shown);
    Desktop d;
    qputenv("XDG_CURRENT_DESKTOP", desktops);
    d.entry(QStringLiteral("org.gnome.Extensions.desktop"),
        "Name=Extensions\nExec=/usr/bin/gnome-extensions-app\nOnlyShowIn=GNOME;Unity;\n");
    d.entry(QStringLiteral("org.kde.kcolorchooser.desktop"),
        "Name=KColorChooser\nExec=kcolorchooser\nOnlyShowIn=KDE;\n");
    d.entry(QStringLiteral("nm-connection-editor.desktop"),
        "Name=Network\nExec=nm-connection-editor\nNotShowIn=KDE;GNOME;\n");
    d.entry(QStringLiteral("pinta.desktop"), "Name=Pinta\nTryExec=pinta\nExec=pinta %F\n");
    const QString tuxPaint = d.dir.filePath(QStringLiteral("opt/tuxpaint/tuxpaint"));
    Desktop::executable(tuxPaint);
    d.entry(QStringLiteral("tuxpaint.desktop"),
        "Name=Tux Paint\nTryExec=" + tuxPaint.toUtf8() + "\nExec=" + tuxPaint.toUtf8() + "\n");
    // A file that is not executable is no installed program.
    const QString pencil = d.dir.filePath(QStringLiteral("opt/pencil2d/pencil2d"));
    write(pencil, "data");
    d.entry(QStringLiteral("org.pencil2d.Pencil2D.desktop"),
        "Name=Pencil2D\nTryExec=" + pencil.toUtf8() + "\nExec=" + pencil.toUtf8() + "\n");

    const QStringList mine { "Extensions", "KColorChooser", "Network", "Pinta", "Tux Paint", "Pencil2D" };
    QStringList listed;
    for (const AppEntry &app : installedApplications({})) {
        if (mine.contains(app.title))
            listed << app.title;
    }
    QCOMPARE(listed, shown);
    // The fixture's own entries, whose TryExec programs are installed, stay.
    QVERIFY(findAppEntry(QStringLiteral("mypaint"), {}));
    AppChooser chooser(d.context, QStringLiteral("Choose"));
    QCOMPARE(d.titles(chooser).size(), 13 + shown.size());
}

// A launcher's games are applications of their own, each listed once: two
// games of Steam and one of Lutris, one game's entry written a second time
// under another name.
void TestAppChooser::oneRowPerApplication()
{
    Desktop d;
    const QByteArray portal = "Name=Portal 2\nComment=Play this game on Steam\nExec=steam steam://rungameid/620\n"
                              "Icon=steam_icon_620\nTerminal=false\nCategories=Game;\n";
    d.entry(QStringLiteral("Portal 2.desktop"), portal);
    d.entry(QStringLiteral("steam/Portal 2.desktop"), portal);
    d.entry(QStringLiteral("Half-Life 2.desktop"),
        "Name=Half-Life 2\nComment=Play this game on Steam\nExec=steam steam://rungameid/220\n"
        "Icon=steam_icon_220\nTerminal=false\nCategories=Game;\n");
    d.entry(QStringLiteral("net.lutris.osu-3.desktop"),
        "Name=osu!\nIcon=lutris_osu\nExec=env LUTRIS_SKIP_INIT=1 lutris lutris:rungameid/3\n"
        "Categories=Game\n");
    AppChooser chooser(d.context, QStringLiteral("Choose"));
    const QStringList titles = d.titles(chooser);
    QCOMPARE(titles.size(), 13 + 3);
    for (const char *game : { "Half-Life 2", "Portal 2", "osu!" })
        QVERIFY2(titles.count(QLatin1String(game)) == 1, game);
    QCOMPARE(chooser.applications().size(), std::size_t(titles.size()));
}

void TestAppChooser::keyboardAndAccessibility()
{
    Desktop d;
    AppChooser chooser(d.context, QStringLiteral("Choose"));
    const std::optional<AppEntry> chosen = d.run(chooser, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        QCOMPARE(QApplication::focusWidget(), chooser.searchField());
        // Every control that takes the focus is named; the list's items are
        // read by their names.
        for (QWidget *control : chooser.findChildren<QWidget *>()) {
            if (!control->isVisible() || !control->focusPolicy() || control->parent() != &chooser)
                continue;
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(control);
            QVERIFY2(node && !node->text(QAccessible::Name).isEmpty(), qPrintable(control->objectName()));
        }
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(chooser.list());
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("Blender"));

        const QString folder
            = qEnvironmentVariable("OV_BUILD_DIR", QDir::tempPath()) + QLatin1String("/renders");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(chooser.grab().toImage().save(folder + QLatin1String("/appchooser.png")));

        // Typed into the search field: the list narrows, Down moves in it,
        // a file that is no application is refused and the chooser stays,
        // Return picks.
        QTest::keyClicks(chooser.searchField(), QStringLiteral("inks"));
        QCOMPARE(d.titles(chooser), (QStringList { "Inkscape (Flatpak)", "Inkscape (Snap)" }));
        QTest::keyClick(chooser.searchField(), Qt::Key_Down);
        QCOMPARE(chooser.list()->currentRow(), 8);
        const QString notes = d.dir.filePath(QStringLiteral("notes.txt"));
        write(notes, "hello");
        d.sim.filePanels.queueAnswer(notes);
        chooser.clickOther();
        QCOMPARE(d.alerts, QStringList { d.t("OVS_AM_NA") });
        QVERIFY(chooser.isVisible());
        QTest::keyClick(chooser.searchField(), Qt::Key_Return);
    });
    QVERIFY(chosen);
    QCOMPARE(chosen->title, QStringLiteral("Inkscape"));
    QCOMPARE(chosen->identifier, QStringLiteral("inkscape"));
    QVERIFY(chosen->launchPath.endsWith(QLatin1String("/inkscape_inkscape.desktop")));
}

QTEST_MAIN(TestAppChooser)
#include "tst_appchooser.moc"
