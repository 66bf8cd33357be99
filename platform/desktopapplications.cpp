#include "platform/desktopapplications.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "platform/desktopentry.h"
#include "platform/launchers.h"

namespace platform {

namespace {

// Enough for any desktop; entries past it are not read.
constexpr int kMaxEntriesRead = 4000;
// The coarsest step of a file system's times, milliseconds (FAT's two
// seconds; most count far finer, behind the kernel's clock tick).
constexpr qint64 kFolderTimeStepMs = 2000;

bool isTrue(const QString &value)
{
    return value.trimmed() == QLatin1String("true");
}

QString fileName(const QString &path)
{
    return path.section(u'/', -1);
}

// env's options that take the next word as their value.
bool envOptionTakesValue(const QString &word)
{
    return word == QLatin1String("-u") || word == QLatin1String("--unset") || word == QLatin1String("-C")
        || word == QLatin1String("--chdir") || word == QLatin1String("-S") || word == QLatin1String("--split-string");
}

// flatpak's options that take the next word as their value when it is not
// given after "=" ("--branch stable").
bool flatpakOptionTakesValue(const QString &word)
{
    static const QSet<QString> kTakeValue = {
        QStringLiteral("--installation"), QStringLiteral("--arch"), QStringLiteral("--branch"),
        QStringLiteral("--command"), QStringLiteral("--cwd"), QStringLiteral("--runtime"),
        QStringLiteral("--runtime-version"), QStringLiteral("--commit"), QStringLiteral("--runtime-commit"),
        QStringLiteral("--app-path"), QStringLiteral("--usr-path"), QStringLiteral("--parent-pid"),
        QStringLiteral("--instance-id-fd"), QStringLiteral("--env"), QStringLiteral("--unset-env"),
        QStringLiteral("--env-fd"), QStringLiteral("--filesystem"), QStringLiteral("--nofilesystem"),
        QStringLiteral("--socket"), QStringLiteral("--nosocket"), QStringLiteral("--device"),
        QStringLiteral("--nodevice"), QStringLiteral("--share"), QStringLiteral("--unshare"),
        QStringLiteral("--allow"), QStringLiteral("--disallow"), QStringLiteral("--talk-name"),
        QStringLiteral("--no-talk-name"), QStringLiteral("--own-name"), QStringLiteral("--system-talk-name"),
        QStringLiteral("--system-no-talk-name"), QStringLiteral("--system-own-name"),
        QStringLiteral("--a11y-own-name"), QStringLiteral("--add-policy"), QStringLiteral("--remove-policy"),
        QStringLiteral("--persist"),
    };
    return kTakeValue.contains(word);
}

// What "flatpak run [OPTION...] APP [ARG...]" starts: --command names the
// program the sandbox starts; without it the application's own, known by
// its id. Its arguments follow the application.
struct FlatpakRun
{
    QString program;
    qsizetype argumentsAt = 0;
};

FlatpakRun flatpakRun(const QStringList &command, qsizetype from)
{
    const qsizetype run = command.indexOf(QStringLiteral("run"), from);
    if (run < 0)
        return { QString(), command.size() };
    QString program;
    for (qsizetype i = run + 1; i < command.size(); ++i) {
        const QString &word = command.at(i);
        if (word.startsWith(QLatin1String("--command="))) {
            program = word.mid(int(qstrlen("--command=")));
        } else if (word == QLatin1String("--command") && i + 1 < command.size()) {
            program = command.at(++i);
        } else if (flatpakOptionTakesValue(word)) {
            ++i;
        } else if (!word.startsWith(u'-')) {
            if (!program.isEmpty())
                return { fileName(program), i + 1 };
            // A ref ("app/org.gimp.GIMP/x86_64/stable") or "ID//BRANCH".
            QString id = word.startsWith(QLatin1String("app/")) ? word.section(u'/', 1, 1) : word;
            return { id.section(QLatin1String("//"), 0, 0), i + 1 };
        }
    }
    return { fileName(program), command.size() };
}

} // namespace

QStringList xdgDataFolders()
{
    QStringList folders;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    folders << home;
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : dirs.split(u':', Qt::SkipEmptyParts))
        folders << dir;
    return folders;
}

QStringList applicationsFolders()
{
    QStringList folders;
    for (const QString &data : xdgDataFolders()) {
        const QString folder = QDir::cleanPath(data + QStringLiteral("/applications"));
        if (QFileInfo(folder).isDir() && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

bool isAppImageName(const QString &name)
{
    return name.endsWith(QLatin1String(".appimage"), Qt::CaseInsensitive);
}

QString appImageName(const QString &name)
{
    if (!isAppImageName(name))
        return name;
    const QString stem = name.chopped(int(qstrlen(".appimage")));
    // A version ("5.2.2", "v1.3", "1.0-beta"), a build's commit hash (7 to
    // 40 hexadecimal digits, at least one a number: "Inkscape-b0a8486"), or
    // the machine and system the build is for, ends the name.
    static const QRegularExpression end(QStringLiteral(
        "[-_ .](?:v?\\d|(?=[a-f]*\\d)[0-9a-f]{7,40}(?:$|[-_ .])"
        "|(?:x86[-_]64|x86|amd64|i[3-6]86|aarch64|arm64|armhf|armv7l|linux|glibc|continuous)(?:$|[-_ .]))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch found = end.match(stem);
    const QString cut = found.hasMatch() ? stem.left(found.capturedStart()) : stem;
    return cut.isEmpty() ? stem : cut;
}

namespace {

// What a command runs and whether a launcher's records say so.
struct CommandApplication
{
    QString name; // commandProgram()
    // Named by a launcher that knows what it starts better than the
    // StartupWMClass it writes (Bottles writes the program's name there).
    // Wine's own menu entries name the real class.
    bool launched = false;
};

CommandApplication commandApplication(const QStringList &command)
{
    qsizetype at = 0;
    if (!command.isEmpty() && fileName(command.first()) == QLatin1String("env")) {
        for (at = 1; at < command.size(); ++at) {
            const QString &word = command.at(at);
            if (envOptionTakesValue(word))
                ++at;
            else if (!word.startsWith(u'-') && !word.contains(u'='))
                break;
        }
    }
    if (at >= command.size())
        return {};
    QString program = fileName(command.at(at));
    qsizetype argumentsAt = at + 1;
    if (program == QLatin1String("flatpak")) {
        const FlatpakRun run = flatpakRun(command, at + 1);
        program = run.program;
        argumentsAt = run.argumentsAt;
    }
    // "snap run [OPTION...] NAME[.APP]": the command of /snap/bin/NAME[.APP].
    if (program == QLatin1String("snap") && command.value(at + 1) == QLatin1String("run")) {
        for (qsizetype i = at + 2; i < command.size(); ++i) {
            if (!command.at(i).startsWith(u'-'))
                return { command.at(i) };
        }
        return {};
    }
    if (const std::optional<QString> launched
        = launchedApplication(program, command.mid(argumentsAt), command.mid(0, at)))
        return { *launched, !isWineLoader(program) };
    return { appImageName(program) };
}

// An entry's names as both programs use them.
struct EntryNames
{
    QString identifier; // desktopEntryIdentifier()
    QString startupWmClass; // the class its windows carry; empty when unknown
    QString program; // commandProgram() of its Exec line
};

EntryNames entryNames(const QHash<QString, QString> &entry)
{
    EntryNames names;
    names.startupWmClass = entry.value(QStringLiteral("StartupWMClass")).trimmed();
    CommandApplication command;
    if (const auto words = splitExec(entry.value(QStringLiteral("Exec"))))
        command = commandApplication(*words);
    names.program = command.name;
    if (command.launched)
        names.startupWmClass.clear();
    names.identifier = names.startupWmClass.isEmpty() ? command.name : names.startupWmClass;
    return names;
}

} // namespace

QString commandProgram(const QStringList &command)
{
    return commandApplication(command).name;
}

QString desktopEntryIdentifier(const QHash<QString, QString> &entry)
{
    return entryNames(entry).identifier;
}

QString desktopFileId(const QString &relativePath)
{
    QString id = relativePath;
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(int(qstrlen(".desktop")));
    return id.replace(u'/', u'-');
}

DesktopApplications::DesktopApplications(const QStringList &folders)
    : m_fixedFolders(folders)
{ }

void DesktopApplications::refresh()
{
    const QStringList folders = m_fixedFolders.isEmpty() ? applicationsFolders() : m_fixedFolders;
    // An install or removal renames files into the folder it changes, which
    // changes that folder's time; a new subfolder changes its parent's.
    QStringList signature = folders;
    for (const QString &folder : std::as_const(m_readFolders))
        signature << QString::number(QFileInfo(folder).lastModified().toMSecsSinceEpoch());
    if (!m_signature.isEmpty() && signature == m_signature)
        return;

    const qint64 readStarted = QDateTime::currentMSecsSinceEpoch();
    QList<DesktopApplication> shown;
    QList<DesktopApplication> helpers;
    QSet<QString> seen;
    QStringList readFolders;
    int read = 0;
    for (const QString &folder : folders) {
        // Every file first, then sorted by id: the walk's order is the file
        // system's.
        QStringList relative;
        // Links to folders are not followed: no loop of them holds the walk.
        QDirIterator walk(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        readFolders << folder;
        while (walk.hasNext() && relative.size() < kMaxEntriesRead) {
            const QString path = walk.next();
            if (walk.fileInfo().isDir())
                readFolders << path;
            else if (path.endsWith(QLatin1String(".desktop")))
                relative << path.mid(folder.size() + 1);
        }
        std::sort(relative.begin(), relative.end());
        for (const QString &file : std::as_const(relative)) {
            const QString fileId = desktopFileId(file);
            if (seen.contains(fileId))
                continue;
            seen.insert(fileId);
            if (++read > kMaxEntriesRead)
                break;
            const QString path = folder + u'/' + file;
            const std::optional<QHash<QString, QString>> entry = readDesktopEntry(path);
            if (!entry || entry->value(QStringLiteral("Type")) != QLatin1String("Application")
                || isTrue(entry->value(QStringLiteral("Hidden"))))
                continue;
            DesktopApplication app;
            app.fileId = fileId;
            const EntryNames names = entryNames(*entry);
            app.identifier = names.identifier;
            app.name = entry->value(QStringLiteral("Name")).trimmed();
            app.startupWmClass = names.startupWmClass;
            app.program = names.program;
            app.hidden = isTrue(entry->value(QStringLiteral("NoDisplay")));
            app.path = path;
            (app.hidden ? helpers : shown) << app;
        }
    }
    m_entries = shown + helpers;
    m_readFolders = readFolders;
    m_signature = folders;
    const qint64 readEnded = QDateTime::currentMSecsSinceEpoch();
    bool settled = true;
    for (const QString &folder : std::as_const(m_readFolders)) {
        const qint64 changed = QFileInfo(folder).lastModified().toMSecsSinceEpoch();
        m_signature << QString::number(changed);
        // A folder changed within the file system's time step of the read
        // may change again under the same time: an install right after
        // this read would go unseen. Such a read is not kept as final. A
        // time ahead of the clock is no such change (an install gives the
        // folder the clock's time, another one), and would otherwise have
        // every look-up read every entry again.
        settled = settled
            && (changed < readStarted - kFolderTimeStepMs || changed > readEnded + kFolderTimeStepMs);
    }
    if (!settled)
        m_signature.clear();
}

QList<DesktopApplication> DesktopApplications::applications()
{
    refresh();
    return m_entries;
}

std::optional<DesktopApplication> DesktopApplications::find(
    const QStringList &windowClasses, const QStringList &programs, const QString &appId)
{
    refresh();
    if (!appId.isEmpty()) {
        for (const DesktopApplication &app : std::as_const(m_entries)) {
            if (app.fileId == appId || app.path == appId)
                return app;
        }
    }
    auto anyClass = [&windowClasses](const QString &value) {
        if (value.isEmpty())
            return false;
        for (const QString &wmClass : windowClasses) {
            if (value.compare(wmClass, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    for (const DesktopApplication &app : std::as_const(m_entries)) {
        if (anyClass(app.startupWmClass))
            return app;
    }
    for (const DesktopApplication &app : std::as_const(m_entries)) {
        if (anyClass(app.fileId))
            return app;
    }
    // An entry that names another window class is not this window's, even
    // with the same program (a browser's web-application entries).
    for (const DesktopApplication &app : std::as_const(m_entries)) {
        if (app.startupWmClass.isEmpty() && !app.program.isEmpty() && programs.contains(app.program))
            return app;
    }
    return std::nullopt;
}

} // namespace platform
