// The launchers' records as they are read: Windows shortcuts, Lutris game
// configurations and Bottles' bottle files, including damaged ones, and the
// application each launcher's command stands for when its records are
// missing.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "platform/launchers.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kLaunchers = QStringLiteral(OV_FIXTURES "/launchers");

QByteArray fixture(const QString &path)
{
    QFile file(kLaunchers + u'/' + path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLaunchers : public QObject
{
    Q_OBJECT
private slots:
    void shellLinks_data();
    void shellLinks();
    void damagedShellLinks();
    void lutrisGameExe_data();
    void lutrisGameExe();
    void bottleProgramExe_data();
    void bottleProgramExe();
    void withoutRecords_data();
    void withoutRecords();
    void damagedLutrisLibrary_data();
    void damagedLutrisLibrary();
    void bottleInAFolderOfAnotherName();
    void libraryBesideAJournalThatIsAFifo();
};

void TestLaunchers::shellLinks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("target");

    const QByteArray wine
        = fixture(u"home/.wine/dosdevices/c:/users/Public/Desktop/MediBang Paint Pro.lnk"_s);
    QVERIFY(!wine.isEmpty());
    QTest::newRow("as Wine writes it: an item list, then the ANSI path")
        << wine << u"C:\\Program Files\\Medibang\\MediBang Paint Pro\\MediBangPaintPro.exe"_s;
    // The wide path wins over the ANSI one, which cannot spell every name.
    QTest::newRow("base and suffix, in UTF-16 as well")
        << fixture(u"unicode.lnk"_s) << u"C:\\Program Files\\Krita (x64)\\bin\\krita.exe"_s;
}

void TestLaunchers::shellLinks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, target);
    QCOMPARE(platform::shellLinkTarget(bytes), std::optional(target));
}

// Every cut of a shortcut, and one whose offsets point outside: never a
// read past the end (the sanitizers watch), never a target.
void TestLaunchers::damagedShellLinks()
{
    const QByteArray link = fixture(u"unicode.lnk"_s);
    QVERIFY(link.size() > 0x70);
    // The last bytes are the string data's terminator, after the path.
    const qsizetype pathEnd = link.size() - 4;
    for (qsizetype size = 0; size < pathEnd; ++size)
        QVERIFY2(!platform::shellLinkTarget(link.left(size)), qPrintable(QString::number(size)));
    QByteArray wrongClass = link;
    wrongClass[19] = 0x47;
    QVERIFY(!platform::shellLinkTarget(wrongClass));
    // The link information's size larger than the file.
    QByteArray tooLong = link;
    tooLong[0x4C] = char(0xff);
    tooLong[0x4D] = char(0x7f);
    QVERIFY(!platform::shellLinkTarget(tooLong));
    // The base path's offset past the information's end.
    QByteArray pastEnd = link;
    pastEnd[0x4C + 28] = char(0xf0);
    QVERIFY(!platform::shellLinkTarget(pastEnd));
    QVERIFY(!platform::shellLinkTarget(QByteArray(4096, '\xff')));
}

void TestLaunchers::lutrisGameExe_data()
{
    QTest::addColumn<QByteArray>("yaml");
    QTest::addColumn<QString>("exe");

    QTest::newRow("wine game, relative to its prefix")
        << fixture(u"home/.config/lutris/games/osu-1693000000.yml"_s) << u"drive_c/osu/osu!.exe"_s;
    QTest::newRow("double quotes and a comment")
        << fixture(u"home/.config/lutris/games/supertuxkart-1693000100.yml"_s)
        << u"@HOME@/Games/supertuxkart/bin/supertuxkart"_s;
    QTest::newRow("single quotes, doubled quote inside")
        << "game:\n    exe: '/games/it''s here/Game.exe'\n"_ba << u"/games/it's here/Game.exe"_s;
    // Only the game's own exe: not one nested deeper, not another section's.
    QTest::newRow("exe of another section")
        << "system:\n  exe: /usr/bin/gamemoderun\ngame:\n  prefix: /x\n"_ba << QString();
    QTest::newRow("nested deeper") << "game:\n  launch_configs:\n    exe: other.exe\n  args: -x\n"_ba
                                   << QString();
    QTest::newRow("no game section") << "wine:\n  version: 8\n"_ba << QString();
    QTest::newRow("garbage") << QByteArray("\xff\xfe:\0\n::\n  - :\n'game\n", 20) << QString();
}

void TestLaunchers::lutrisGameExe()
{
    QFETCH(QByteArray, yaml);
    QFETCH(QString, exe);
    QCOMPARE(platform::lutrisGameExe(yaml), exe);
}

void TestLaunchers::bottleProgramExe_data()
{
    QTest::addColumn<QByteArray>("yaml");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("exe");

    const QByteArray art = fixture(u"home/.local/share/bottles/bottles/Art/bottle.yml"_s);
    QTest::newRow("second of two programs") << art << u"Paint Tool SAI"_s << u"sai2.exe"_s;
    QTest::newRow("first of two programs") << art << u"Notes"_s << u"notes.exe"_s;
    QTest::newRow("no such program") << art << u"Krita"_s << QString();
    QTest::newRow("only a path") << "External_Programs:\n  a:\n    name: Tool\n    path: C:/x/Tool.exe\n"_ba
                                 << u"Tool"_s << u"Tool.exe"_s;
    QTest::newRow("no programs") << "External_Programs: {}\nName: Empty\n"_ba << u"Empty"_s << QString();
}

void TestLaunchers::bottleProgramExe()
{
    QFETCH(QByteArray, yaml);
    QFETCH(QString, name);
    QFETCH(QString, exe);
    QCOMPARE(platform::bottleProgramExe(yaml, name), exe);
}

// Where a launcher's records cannot be read, its game is still none of the
// launcher's own names, and two games are two applications.
void TestLaunchers::withoutRecords_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("application"); // empty: not a launched one

    QTest::newRow("lutris game") << u"lutris"_s << QStringList { u"lutris:rungameid/7"_s } << QStringList()
                                 << u"lutris:rungameid/7"_s;
    QTest::newRow("lutris game by slug") << u"lutris"_s << QStringList { u"lutris:rungame/quake"_s }
                                         << QStringList() << u"lutris:rungame/quake"_s;
    QTest::newRow("lutris itself") << u"lutris"_s << QStringList { u"%U"_s } << QStringList() << QString();
    QTest::newRow("bottles program") << u"bottles-cli"_s
                                     << QStringList { u"run"_s, u"-p"_s, u"'Paint"_s, u"Tool"_s, u"SAI'"_s,
                                            u"-b"_s, u"'Art'"_s, u"--"_s }
                                     << QStringList() << u"Paint Tool SAI"_s;
    QTest::newRow("bottles executable")
        << u"bottles-cli"_s
        << QStringList { u"run"_s, u"-b"_s, u"Art"_s, u"--executable"_s, u"C:\\Tools\\Draw.EXE"_s }
        << QStringList() << u"draw.exe"_s;
    // A shortcut that cannot be read: most are named after their program.
    QTest::newRow("wine shortcut missing")
        << u"wine"_s << QStringList { u"C:\\users\\Public\\Desktop\\FireAlpaca.lnk"_s }
        << QStringList { u"env"_s, u"WINEPREFIX=/nonexistent/prefix"_s } << u"firealpaca.exe"_s;
    QTest::newRow("wine start, options")
        << u"wine64"_s
        << QStringList { u"start"_s, u"/d"_s, u"C:\\x"_s, u"/min"_s, u"/unix"_s, u"/nonexistent/Tool.lnk"_s }
        << QStringList() << u"tool.exe"_s;
    QTest::newRow("wine builtin program")
        << u"wine"_s << QStringList { u"notepad"_s } << QStringList() << u"notepad.exe"_s;
    QTest::newRow("wine alone") << u"wine"_s << QStringList() << QStringList() << QString();
    QTest::newRow("java without -jar")
        << u"java"_s << QStringList { u"-cp"_s, u"a.jar"_s, u"Main"_s } << QStringList() << QString();
    QTest::newRow("flathub's steam") << u"steam-wrapper"_s << QStringList { u"steam://rungameid/620"_s }
                                     << QStringList() << u"steam_app_620"_s;
    QTest::newRow("steam shortcut of another program")
        << u"steam"_s << QStringList { u"steam://rungameid/13620529862377005056"_s } << QStringList()
        << u"steam://rungameid/13620529862377005056"_s;
}

void TestLaunchers::withoutRecords()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, application);
    const platform::LauncherFolders nowhere { u"/nonexistent/data"_s, u"/nonexistent/config"_s,
        u"/nonexistent/home"_s };
    const std::optional<QString> launched
        = platform::launchedApplication(program, arguments, environment, nowhere);
    QCOMPARE(launched.value_or(QString()), application);
}

// A library that is no database, lacks the table or names a configuration
// outside Lutris's folder is no record: the game keeps its address.
void TestLaunchers::damagedLutrisLibrary_data()
{
    QTest::addColumn<QByteArray>("garbage"); // the file; empty: a database made of `statements`
    QTest::addColumn<QStringList>("statements");

    QTest::newRow("not a database") << QByteArray("SQLite format 3\0\xff\xff garbage", 26) << QStringList();
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("no games table") << QByteArray() << QStringList { u"CREATE TABLE other (id INTEGER)"_s };
    QTest::newRow("no configpath") << QByteArray()
                                   << QStringList { u"CREATE TABLE games (id INTEGER PRIMARY KEY, slug TEXT)"_s,
                                          u"INSERT INTO games VALUES (2, 'osu')"_s };
    QTest::newRow("configuration outside its folder")
        << QByteArray()
        << QStringList { u"CREATE TABLE games (id INTEGER PRIMARY KEY, slug TEXT, configpath TEXT)"_s,
               u"INSERT INTO games VALUES (2, 'osu', '../../../outside')"_s };
}

void TestLaunchers::damagedLutrisLibrary()
{
    QFETCH(QByteArray, garbage);
    QFETCH(QStringList, statements);

    QTemporaryDir home;
    const platform::LauncherFolders folders { home.filePath(u"data"_s), home.filePath(u"config"_s), home.path() };
    QVERIFY(QDir().mkpath(folders.dataHome + u"/lutris"_s));
    QVERIFY(QDir().mkpath(folders.configHome + u"/lutris/games"_s));
    // What the last row would reach, were it followed.
    QFile outside(home.filePath(u"outside.yml"_s));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.write("game:\n  exe: /usr/bin/outside\n");
    outside.close();
    const QString library = folders.dataHome + u"/lutris/pga.db"_s;
    if (statements.isEmpty()) {
        QFile file(library);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    } else {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"damaged"_s);
            db.setDatabaseName(library);
            QVERIFY(db.open());
            for (const QString &statement : std::as_const(statements))
                QVERIFY(QSqlQuery(db).exec(statement));
        }
        QSqlDatabase::removeDatabase(u"damaged"_s);
    }
    QCOMPARE(platform::launchedApplication(u"lutris"_s, { u"lutris:rungameid/2"_s }, {}, folders),
        std::optional(u"lutris:rungameid/2"_s));
}

// Bottles names a bottle's folder after it unless the name cannot be one:
// the bottle is found by the Name in its file.
void TestLaunchers::bottleInAFolderOfAnotherName()
{
    QTemporaryDir home;
    const platform::LauncherFolders folders { home.filePath(u"data"_s), home.filePath(u"config"_s), home.path() };
    QByteArray art = fixture(u"home/.local/share/bottles/bottles/Art/bottle.yml"_s);
    QVERIFY(art.contains("\nName: Art\n"));
    const auto place = [&](const QString &folder, const QByteArray &name) {
        QVERIFY(QDir().mkpath(folders.dataHome + u"/bottles/bottles/"_s + folder));
        QFile file(folders.dataHome + u"/bottles/bottles/"_s + folder + u"/bottle.yml"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(art).replace("\nName: Art\n", "\nName: " + name + "\n"));
    };
    // Another bottle first, holding a program of that name too.
    place(u"Art_Old"_s, "'Art: old'");
    QByteArray(art).replace("sai2.exe", "sai.exe").swap(art);
    place(u"Art_New"_s, "'Art/New'");
    const QStringList run { u"run"_s, u"-p"_s, u"'Paint"_s, u"Tool"_s, u"SAI'"_s, u"-b"_s, u"'Art/New'"_s };
    QCOMPARE(platform::launchedApplication(u"bottles-cli"_s, run, {}, folders), std::optional(u"sai.exe"_s));
    const QStringList old { u"run"_s, u"-p"_s, u"'Paint"_s, u"Tool"_s, u"SAI'"_s, u"-b"_s, u"'Art: old'"_s };
    QCOMPARE(platform::launchedApplication(u"bottles-cli"_s, old, {}, folders), std::optional(u"sai2.exe"_s));
}


// A FIFO named as the library's rollback journal: SQLite, looking for a
// journal to roll back, would open it and wait for a writer without end. The
// library is read as it is.
void TestLaunchers::libraryBesideAJournalThatIsAFifo()
{
    QTemporaryDir home;
    const platform::LauncherFolders folders { home.filePath(u"data"_s), home.filePath(u"config"_s), home.path() };
    QVERIFY(QDir().mkpath(folders.dataHome + u"/lutris"_s));
    QVERIFY(QDir().mkpath(folders.configHome + u"/lutris/games"_s));
    QFile config(folders.configHome + u"/lutris/games/game-1.yml"_s);
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("game:\n  exe: /games/Game.exe\n");
    config.close();
    const QString library = folders.dataHome + u"/lutris/pga.db"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"fifo"_s);
        db.setDatabaseName(library);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(u"CREATE TABLE games (id INTEGER PRIMARY KEY, slug TEXT, configpath TEXT)"_s));
        QVERIFY(QSqlQuery(db).exec(u"INSERT INTO games VALUES (2, 'game', 'game-1')"_s));
    }
    QSqlDatabase::removeDatabase(u"fifo"_s);
    QCOMPARE(QProcess::execute(u"mkfifo"_s, { library + u"-journal"_s }), 0);
    QCOMPARE(platform::launchedApplication(u"lutris"_s, { u"lutris:rungameid/2"_s }, {}, folders),
        std::optional(u"game.exe"_s));
}

QTEST_GUILESS_MAIN(TestLaunchers)
#include "tst_launchers.moc"
