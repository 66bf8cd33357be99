#include "platform/launchers.h"

#include <limits>
#include <mutex>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>
#include <QtEndian>

#include "platform/files.h"

namespace platform {

namespace {

// Larger than any game configuration, bottle.yml or shortcut.
constexpr qint64 kMaxLauncherRecordBytes = 1024 * 1024;
// Bottles' folders looked through for a bottle not in a folder of its name.
constexpr qsizetype kMaxBottles = 256;
// A Lutris library larger than this is not read.
constexpr int kMaxLutrisGames = 100000;
// How long a read waits for Lutris writing its database, milliseconds.
constexpr int kLutrisBusyMs = 100;

const QString kSteamFlatpak = QStringLiteral("com.valvesoftware.Steam");
const QString kLutrisFlatpak = QStringLiteral("net.lutris.Lutris");
const QString kBottlesFlatpak = QStringLiteral("com.usebottles.bottles");

QString fileNameOfPath(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

// A name that stays one folder entry: no separator, not "." or "..".
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && name != QLatin1String(".")
        && name != QLatin1String("..");
}

// --- A block-style YAML mapping, as far as the launchers' records need it:
// "key: value" lines nested by indentation. Lists, flow collections and
// multi-line scalars are read as plain text or skipped; none of the keys read
// here holds one.

struct YamlLine
{
    int indent = 0;
    QString key;
    QString value;
};

// A scalar without its quotes and trailing comment.
QString yamlScalar(QString text)
{
    text = text.trimmed();
    if (text.startsWith(u'\'')) {
        QString out;
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (text.at(i) != u'\'')
                out += text.at(i);
            else if (i + 1 < text.size() && text.at(i + 1) == u'\'')
                out += text.at(++i);
            else
                return out;
        }
        return out;
    }
    if (text.startsWith(u'"')) {
        QString out;
        for (qsizetype i = 1; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == u'"')
                return out;
            if (c == u'\\' && i + 1 < text.size()) {
                const QChar next = text.at(++i);
                out += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
            } else {
                out += c;
            }
        }
        return out;
    }
    if (const qsizetype comment = text.indexOf(QLatin1String(" #")); comment >= 0)
        text.truncate(comment);
    return text.trimmed();
}

QList<YamlLine> yamlLines(const QByteArray &yaml)
{
    QList<YamlLine> lines;
    for (const QByteArray &raw : yaml.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.trimmed().isEmpty())
            continue;
        int indent = 0;
        while (indent < line.size() && line.at(indent) == u' ')
            ++indent;
        const QString text = line.mid(indent).trimmed();
        if (text.startsWith(u'#') || text.startsWith(QLatin1String("---")) || text.startsWith(u'-'))
            continue;
        QString key;
        qsizetype colon = -1;
        if (text.startsWith(u'\'') || text.startsWith(u'"')) {
            const qsizetype close = text.indexOf(text.at(0), 1);
            if (close < 0)
                continue;
            key = text.mid(1, close - 1);
            colon = text.indexOf(u':', close);
        } else {
            colon = text.indexOf(QLatin1String(": "));
            if (colon < 0 && text.endsWith(u':'))
                colon = text.size() - 1;
            key = text.left(colon).trimmed();
        }
        if (colon < 0)
            continue;
        lines << YamlLine { indent, key, yamlScalar(text.mid(colon + 1)) };
    }
    return lines;
}

// The lines of the mapping under lines[at]: [at + 1, end).
qsizetype yamlBlockEnd(const QList<YamlLine> &lines, qsizetype at)
{
    qsizetype end = at + 1;
    while (end < lines.size() && lines.at(end).indent > lines.at(at).indent)
        ++end;
    return end;
}

// The index of the key among the direct children of [from, to); -1 when
// none.
qsizetype yamlChild(const QList<YamlLine> &lines, qsizetype from, qsizetype to, const QString &key)
{
    if (from >= to)
        return -1;
    const int indent = lines.at(from).indent;
    for (qsizetype i = from; i < to; ++i) {
        if (lines.at(i).indent == indent && lines.at(i).key == key)
            return i;
    }
    return -1;
}

// --- Lutris

struct LutrisLibrary
{
    QDateTime changed;
    qint64 size = -1;
    QHash<QString, QString> configById;
    QHash<QString, QString> configBySlug;
};

// Each game's configuration file name (without ".yml") by its id and slug,
// from the library's table "games"; read again only when the file changed.
// Nullopt when the file is no readable SQLite database of that table.
std::optional<LutrisLibrary> readLutrisLibrary(const QString &path)
{
    static std::mutex guard;
    static QHash<QString, LutrisLibrary> known;
    const QFileInfo info(path);
    // Opened only as a regular file: SQLite would wait on a FIFO. Qt loads
    // its database drivers only once the application object is made.
    if (!info.isFile() || !QCoreApplication::instance()
        || !QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return std::nullopt;
    const std::lock_guard lock(guard);
    if (const auto it = known.constFind(path);
        it != known.constEnd() && it->changed == info.lastModified() && it->size == info.size())
        return *it;

    static int serial = 0;
    const QString connection = QStringLiteral("ov-lutris-%1").arg(++serial);
    std::optional<LutrisLibrary> library;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // Immutable: SQLite then looks for no journal beside it, which a
        // FIFO of that name would make it wait on without end.
        QUrl uri = QUrl::fromLocalFile(path);
        uri.setQuery(QStringLiteral("immutable=1"));
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kLutrisBusyMs));
        if (db.open()) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (query.exec(QStringLiteral("SELECT id, slug, configpath FROM games"))) {
                library.emplace();
                library->changed = info.lastModified();
                library->size = info.size();
                for (int rows = 0; rows < kMaxLutrisGames && query.next(); ++rows) {
                    const QString config = query.value(2).toString();
                    if (!isPlainName(config))
                        continue;
                    library->configById.insert(query.value(0).toString(), config);
                    const QString slug = query.value(1).toString();
                    if (!slug.isEmpty())
                        library->configBySlug.insert(slug, config);
                }
            }
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (library)
        known.insert(path, *library);
    return library;
}

// The program of the Lutris game of that id ("lutris:rungameid/ID") or slug
// ("lutris:rungame/SLUG"), native or Flatpak Lutris; empty when its records
// cannot be read.
QString lutrisGameProgram(const LauncherFolders &folders, const QString &id, const QString &slug)
{
    const QString flatpak = folders.home + QStringLiteral("/.var/app/") + kLutrisFlatpak;
    const std::pair<QString, QString> installs[] = {
        { folders.dataHome, folders.configHome },
        { flatpak + QStringLiteral("/data"), flatpak + QStringLiteral("/config") },
    };
    for (const auto &[data, config] : installs) {
        const std::optional<LutrisLibrary> library
            = readLutrisLibrary(data + QStringLiteral("/lutris/pga.db"));
        if (!library)
            continue;
        const QString file = id.isEmpty() ? library->configBySlug.value(slug) : library->configById.value(id);
        if (file.isEmpty())
            continue;
        // Lutris keeps them in its configuration folder, older versions in
        // its data folder.
        for (const QString &folder : { config, data }) {
            const auto yaml
                = readRegularFile(folder + QStringLiteral("/lutris/games/") + file + QStringLiteral(".yml"),
                    kMaxLauncherRecordBytes);
            if (!yaml)
                continue;
            const QString exe = lutrisGameExe(*yaml);
            if (!exe.isEmpty())
                return exe;
        }
    }
    return QString();
}

// --- Bottles

// The executable of the program of that name in the bottle, native or
// Flatpak Bottles; empty when its records cannot be read.
QString bottlesProgram(const LauncherFolders &folders, const QString &bottle, const QString &name)
{
    const QString bottles[] = {
        folders.dataHome + QStringLiteral("/bottles/bottles"),
        folders.home + QStringLiteral("/.var/app/") + kBottlesFlatpak
            + QStringLiteral("/data/bottles/bottles"),
    };
    const auto programIn = [&name](const QString &folder, const QString &bottleName) {
        const auto yaml = readRegularFile(folder + QStringLiteral("/bottle.yml"), kMaxLauncherRecordBytes);
        if (!yaml)
            return QString();
        // A bottle's folder is named after it unless the name cannot be one.
        if (!bottleName.isNull()) {
            const QList<YamlLine> lines = yamlLines(*yaml);
            const qsizetype named = yamlChild(lines, 0, lines.size(), QStringLiteral("Name"));
            if (named < 0 || lines.at(named).value != bottleName)
                return QString();
        }
        return bottleProgramExe(*yaml, name);
    };
    for (const QString &folder : bottles) {
        if (isPlainName(bottle)) {
            if (const QString exe = programIn(folder + u'/' + bottle, QString()); !exe.isEmpty())
                return exe;
        }
        const QStringList others = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &other : others.mid(0, kMaxBottles)) {
            if (other == bottle)
                continue;
            if (const QString exe = programIn(folder + u'/' + other, bottle); !exe.isEmpty())
                return exe;
        }
    }
    return QString();
}

// The arguments as a shell reads them: Bottles quotes names with single
// quotes, which the desktop entry's own splitting keeps.
QStringList shellWords(const QStringList &arguments)
{
    QStringList words;
    QString word;
    bool inWord = false;
    const QString text = arguments.join(u' ');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\'') {
            const qsizetype close = text.indexOf(u'\'', i + 1);
            if (close < 0)
                return arguments;
            word += text.mid(i + 1, close - i - 1);
            inWord = true;
            i = close;
        } else if (c == u' ') {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

// "bottles-cli run -p PROGRAM -b BOTTLE" (or -e EXECUTABLE).
std::optional<QString> bottlesApplication(const QStringList &arguments, const LauncherFolders &folders)
{
    const QStringList words = shellWords(arguments);
    if (words.value(0) != QLatin1String("run"))
        return std::nullopt;
    QString program;
    QString bottle;
    QString executable;
    for (qsizetype i = 1; i < words.size() && words.at(i) != QLatin1String("--"); ++i) {
        const QString &word = words.at(i);
        const auto take = [&](const char *shortName, const char *longName, QString &value) {
            const QString longEq = QLatin1String(longName) + u'=';
            if (word == QLatin1String(shortName) || word == QLatin1String(longName)) {
                value = words.value(++i);
                return true;
            }
            if (word.startsWith(longEq)) {
                value = word.mid(longEq.size());
                return true;
            }
            return false;
        };
        take("-p", "--program", program) || take("-b", "--bottle", bottle)
            || take("-e", "--executable", executable);
    }
    if (!executable.isEmpty())
        return wineWindowClass(executable);
    if (program.isEmpty())
        return std::nullopt;
    const QString exe = bottlesProgram(folders, bottle, program);
    // Unknown to the records: the program's name in Bottles, which no window
    // of Bottles' own carries.
    return exe.isEmpty() ? program : wineWindowClass(exe);
}

// --- Wine

// Options of Wine's "start" that are no program: those that take the next
// word as their value, and the others.
bool startOptionTakesValue(const QString &word)
{
    return word.compare(QLatin1String("/d"), Qt::CaseInsensitive) == 0
        || word.compare(QLatin1String("/progidopen"), Qt::CaseInsensitive) == 0;
}

bool isStartOption(const QString &word)
{
    static const QStringList kOptions = { QStringLiteral("/unix"), QStringLiteral("/min"),
        QStringLiteral("/max"), QStringLiteral("/b"), QStringLiteral("/wait"), QStringLiteral("/w"),
        QStringLiteral("/l"), QStringLiteral("/i"), QStringLiteral("/low"), QStringLiteral("/normal"),
        QStringLiteral("/high"), QStringLiteral("/realtime"), QStringLiteral("/abovenormal"),
        QStringLiteral("/belownormal"), QStringLiteral("/exec") };
    return kOptions.contains(word, Qt::CaseInsensitive);
}

// The Unix path of a Windows path in a Wine prefix: "C:\\x\\y.lnk" ->
// PREFIX/dosdevices/c:/x/y.lnk. Empty for a path without a drive.
QString prefixPath(const QString &windowsPath, const QString &prefix)
{
    if (windowsPath.size() < 3 || !windowsPath.at(0).isLetter() || windowsPath.at(1) != u':')
        return QString();
    QString rest = windowsPath.mid(2);
    rest.replace(u'\\', u'/');
    return prefix + QStringLiteral("/dosdevices/") + windowsPath.at(0).toLower() + u':' + rest;
}

// "wine PROGRAM.exe", "wine start [/unix] [OPTION...] TARGET", where a
// shortcut (".lnk") is traced to its program.
std::optional<QString> wineApplication(
    const QStringList &arguments, const QStringList &environment, const LauncherFolders &folders)
{
    qsizetype at = 0;
    bool unixPath = false;
    if (arguments.value(0).compare(QLatin1String("start"), Qt::CaseInsensitive) == 0) {
        for (at = 1; at < arguments.size(); ++at) {
            const QString &word = arguments.at(at);
            if (startOptionTakesValue(word))
                ++at;
            else if (word.compare(QLatin1String("/unix"), Qt::CaseInsensitive) == 0)
                unixPath = true;
            else if (!isStartOption(word))
                break;
        }
    }
    const QString target = arguments.value(at);
    if (target.isEmpty())
        return std::nullopt;
    if (!target.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive))
        return wineWindowClass(target);
    QString prefix = folders.home + QStringLiteral("/.wine");
    for (const QString &assignment : environment) {
        if (assignment.startsWith(QLatin1String("WINEPREFIX=")))
            prefix = assignment.mid(int(qstrlen("WINEPREFIX=")));
    }
    const QString link = unixPath ? target : prefixPath(target, prefix);
    if (!link.isEmpty()) {
        if (const auto bytes = readRegularFile(link, kMaxLauncherRecordBytes)) {
            if (const std::optional<QString> program = shellLinkTarget(*bytes))
                return wineWindowClass(*program);
        }
    }
    // A shortcut that cannot be read: most are named after their program.
    QString name = fileNameOfPath(target);
    name.chop(int(qstrlen(".lnk")));
    return wineWindowClass(name + QStringLiteral(".exe"));
}

// "ADDRESS-PREFIX<value>" among the arguments; null when none.
QString addressValue(const QStringList &arguments, QLatin1String prefix)
{
    for (const QString &word : arguments) {
        if (word.startsWith(prefix))
            return word.mid(prefix.size());
    }
    return QString();
}

// Little-endian fields of a shortcut; 0 past the end.
quint32 le32(QByteArrayView bytes, qsizetype at)
{
    if (at < 0 || at + 4 > bytes.size())
        return 0;
    return qFromLittleEndian<quint32>(bytes.data() + at);
}

quint16 le16(QByteArrayView bytes, qsizetype at)
{
    if (at < 0 || at + 2 > bytes.size())
        return 0;
    return qFromLittleEndian<quint16>(bytes.data() + at);
}

// The NUL-ended string at `at` within [0, end); ANSI or UTF-16.
QString linkString(QByteArrayView bytes, qsizetype at, qsizetype end, bool wide)
{
    QString text;
    if (wide) {
        for (qsizetype i = at; i + 2 <= end; i += 2) {
            const quint16 c = le16(bytes, i);
            if (!c)
                return text;
            text += QChar(c);
        }
        return QString();
    }
    for (qsizetype i = at; i < end; ++i) {
        if (!bytes.at(i))
            return text;
        text += QChar::fromLatin1(bytes.at(i));
    }
    return QString();
}

} // namespace

LauncherFolders LauncherFolders::fromEnvironment()
{
    LauncherFolders folders;
    folders.home = QDir::homePath();
    folders.dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (folders.dataHome.isEmpty())
        folders.dataHome = folders.home + QStringLiteral("/.local/share");
    folders.configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (folders.configHome.isEmpty())
        folders.configHome = folders.home + QStringLiteral("/.config");
    return folders;
}

bool isWineLoader(const QString &program)
{
    return program == QLatin1String("wine") || program == QLatin1String("wine64");
}

QString wineWindowClass(const QString &programPath)
{
    QString name = fileNameOfPath(programPath).toLower();
    if (!name.isEmpty() && !name.contains(u'.'))
        name += QStringLiteral(".exe");
    return name;
}

QString javaArchive(const QStringList &command)
{
    if (command.isEmpty() || fileNameOfPath(command.first()) != QLatin1String("java"))
        return QString();
    const qsizetype jar = command.indexOf(QStringLiteral("-jar"));
    return jar > 0 ? fileNameOfPath(command.value(jar + 1)) : QString();
}

std::optional<QString> launchedApplication(const QString &program, const QStringList &arguments,
    const QStringList &environment, const LauncherFolders &folders)
{
    // Flathub's Steam runs "steam-wrapper" in its sandbox.
    if (program == QLatin1String("steam") || program == QLatin1String("steam-wrapper")
        || program == kSteamFlatpak) {
        QString id = addressValue(arguments, QLatin1String("steam://rungameid/"));
        if (id.isNull())
            id = addressValue(arguments, QLatin1String("steam://run/"));
        if (id.isNull())
            return std::nullopt;
        // A shortcut to a program of the user's own carries a 64-bit number
        // (the shortcut's id above bit 32): its windows keep their own
        // class, which Steam's records do not tell.
        bool isNumber = false;
        const quint64 number = id.toULongLong(&isNumber);
        if (isNumber && number <= std::numeric_limits<quint32>::max())
            return QStringLiteral("steam_app_") + QString::number(number);
        return QStringLiteral("steam://rungameid/") + id;
    }
    if (program == QLatin1String("lutris") || program == kLutrisFlatpak) {
        const QString id = addressValue(arguments, QLatin1String("lutris:rungameid/"));
        const QString slug
            = id.isNull() ? addressValue(arguments, QLatin1String("lutris:rungame/")) : QString();
        if (id.isEmpty() && slug.isEmpty())
            return std::nullopt;
        const QString exe = lutrisGameProgram(folders, id, slug);
        if (exe.isEmpty()) {
            // Unknown to the records: the game's address, which no window of
            // Lutris's own carries.
            return id.isEmpty() ? QStringLiteral("lutris:rungame/") + slug
                                : QStringLiteral("lutris:rungameid/") + id;
        }
        // Wine names a Windows program's window; a native game's window goes
        // by its program.
        return exe.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? wineWindowClass(exe)
                                                                        : fileNameOfPath(exe);
    }
    if (program == QLatin1String("bottles-cli"))
        return bottlesApplication(arguments, folders);
    if (isWineLoader(program))
        return wineApplication(arguments, environment, folders);
    if (program == QLatin1String("java")) {
        const QString jar = javaArchive(QStringList { program } + arguments);
        return jar.isEmpty() ? std::nullopt : std::optional<QString>(jar);
    }
    return std::nullopt;
}

QString lutrisGameExe(const QByteArray &yaml)
{
    const QList<YamlLine> lines = yamlLines(yaml);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).indent != 0 || lines.at(i).key != QLatin1String("game"))
            continue;
        const qsizetype exe = yamlChild(lines, i + 1, yamlBlockEnd(lines, i), QStringLiteral("exe"));
        if (exe >= 0)
            return lines.at(exe).value;
    }
    return QString();
}

QString bottleProgramExe(const QByteArray &yaml, const QString &name)
{
    const QList<YamlLine> lines = yamlLines(yaml);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).indent != 0 || lines.at(i).key != QLatin1String("External_Programs"))
            continue;
        const qsizetype end = yamlBlockEnd(lines, i);
        // Each program is a mapping under its id.
        for (qsizetype entry = i + 1; entry < end; entry = yamlBlockEnd(lines, entry)) {
            const qsizetype entryEnd = yamlBlockEnd(lines, entry);
            const qsizetype named = yamlChild(lines, entry + 1, entryEnd, QStringLiteral("name"));
            if (named < 0 || lines.at(named).value != name)
                continue;
            const qsizetype executable = yamlChild(lines, entry + 1, entryEnd, QStringLiteral("executable"));
            if (executable >= 0 && !lines.at(executable).value.isEmpty())
                return lines.at(executable).value;
            const qsizetype path = yamlChild(lines, entry + 1, entryEnd, QStringLiteral("path"));
            if (path >= 0)
                return fileNameOfPath(lines.at(path).value);
        }
    }
    return QString();
}

std::optional<QString> shellLinkTarget(QByteArrayView bytes)
{
    // The header: its size, 0x4C, then the class id 00021401-0000-0000-C000-000000000046.
    static const char kHeader[] = "\x4c\0\0\0\x01\x14\x02\0\0\0\0\0\xc0\0\0\0\0\0\0\x46";
    constexpr qsizetype kHeaderSize = 0x4C;
    constexpr quint32 kHasTargetIdList = 0x1;
    constexpr quint32 kHasLinkInfo = 0x2;
    constexpr quint32 kVolumeIdAndLocalBasePath = 0x1;
    if (bytes.size() < kHeaderSize || QByteArrayView(bytes.data(), 20) != QByteArrayView(kHeader, 20))
        return std::nullopt;
    const quint32 flags = le32(bytes, 20);
    qsizetype at = kHeaderSize;
    if (flags & kHasTargetIdList)
        at += 2 + le16(bytes, at);
    if (!(flags & kHasLinkInfo) || at + 28 > bytes.size())
        return std::nullopt;
    const qsizetype infoSize = le32(bytes, at);
    const quint32 headerSize = le32(bytes, at + 4);
    if (infoSize < 28 || infoSize > bytes.size() - at || !(le32(bytes, at + 8) & kVolumeIdAndLocalBasePath))
        return std::nullopt;
    const QByteArrayView info = bytes.sliced(at, infoSize);
    // From a header of 0x24 bytes on, the path comes in UTF-16 as well.
    const bool wide = headerSize >= 0x24 && le32(info, 28) != 0;
    const qsizetype baseAt = wide ? le32(info, 28) : le32(info, 16);
    const qsizetype suffixAt = wide ? le32(info, 32) : le32(info, 24);
    if (baseAt < 28 || baseAt >= infoSize)
        return std::nullopt;
    QString path = linkString(info, baseAt, infoSize, wide);
    if (suffixAt >= 28 && suffixAt < infoSize)
        path += linkString(info, suffixAt, infoSize, wide);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace platform
