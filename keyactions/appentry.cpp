#include "keyactions/appentry.h"

#include <algorithm>

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QSet>

#include "controls/kitimages.h"
#include "platform/desktopapplications.h"
#include "platform/desktopentry.h"

namespace keyactions {

namespace {

// The size an icon is tried at, pixels: one that has no picture draws nothing.
constexpr int kAppIconProbe = 32;

using platform::xdgDataFolders;

bool isExecutableFile(const QFileInfo &info)
{
    return info.isFile() && info.isExecutable();
}

// A picture's size from its folder's name: "scalable" beats every size,
// "48x48" and "48x48@2" count 48 and 96.
int sizeScore(const QString &folder)
{
    if (folder.startsWith(QLatin1String("scalable")))
        return 100000;
    const qsizetype x = folder.indexOf(u'x');
    if (x <= 0)
        return 0;
    int size = folder.left(x).toInt();
    if (const qsizetype at = folder.indexOf(u'@'); at > 0)
        size *= std::max(1, folder.mid(at + 1).toInt());
    return size;
}

const char *const kPictureSuffixes[] = { ".svg", ".png", ".xpm" };

QString pictureIn(const QString &folder, const QString &name)
{
    for (const char *suffix : kPictureSuffixes) {
        const QString path = folder + u'/' + name + QLatin1String(suffix);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

// The pictures of the icon themes, each folder listed once and read again
// only when one of them has changed: a list of applications looks up
// hundreds of names, and a theme holds hundreds of folders.
class IconIndex
{
public:
    // The index of the themes as they stand (main thread only); as they
    // stood at its start while a Hold lives.
    static const IconIndex &current()
    {
        static std::optional<IconIndex> index;
        if (index && s_held > 0)
            return *index;
        const QStringList themes = themeFolders();
        if (!index || index->m_themeFolders != themes || index->folderTimes() != index->m_times)
            index.emplace(themes);
        return *index;
    }

    explicit IconIndex(const QStringList &themeFolders)
        : m_themeFolders(themeFolders)
    {
        m_themes.emplace_back();
        for (const QString &folder : themeFolders) {
            if (folder.isEmpty())
                m_themes.emplace_back();
            else
                addTheme(QDir(folder), m_themes.back());
        }
        m_times = folderTimes();
    }

    // The largest picture of that name in the first theme that has one.
    QString find(const QString &icon) const
    {
        for (const QHash<QString, Picture> &pictures : m_themes) {
            if (const auto it = pictures.constFind(icon); it != pictures.constEnd())
                return it->path;
        }
        return QString();
    }

private:
    struct Picture
    {
        int score = -1;
        QString path;
    };

    // Each theme's folders in the data folders and ~/.icons, the desktop's
    // theme before "hicolor"; an empty entry between two themes.
    static QStringList themeFolders()
    {
        QStringList bases;
        for (const QString &data : xdgDataFolders())
            bases << data + QStringLiteral("/icons");
        bases << QDir::homePath() + QStringLiteral("/.icons");
        QStringList themes;
        if (!QIcon::themeName().isEmpty())
            themes << QIcon::themeName();
        if (!themes.contains(QLatin1String("hicolor")))
            themes << QStringLiteral("hicolor");
        QStringList folders;
        for (const QString &theme : std::as_const(themes)) {
            for (const QString &base : std::as_const(bases))
                folders << base + u'/' + theme;
            folders << QString();
        }
        return folders;
    }

    // An install or removal changes the time of the folder it changes.
    QList<qint64> folderTimes() const
    {
        QList<qint64> times;
        for (const QString &folder : m_read)
            times << QFileInfo(folder).lastModified().toMSecsSinceEpoch();
        return times;
    }

    void addTheme(const QDir &themeDir, QHash<QString, Picture> &pictures)
    {
        m_read << themeDir.path();
        if (!themeDir.exists())
            return;
        QStringList filters;
        for (const char *suffix : kPictureSuffixes)
            filters << QLatin1Char('*') + QLatin1String(suffix);
        // Themes lay out "SIZE/CONTEXT" (hicolor) or "CONTEXT/SIZE".
        for (const QString &first : themeDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QDir firstDir(themeDir.filePath(first));
            m_read << firstDir.path();
            for (const QString &second : firstDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const QDir folder(firstDir.filePath(second));
                m_read << folder.path();
                const int score = std::max(sizeScore(first), sizeScore(second));
                // In one folder an SVG before a PNG before an XPM, as the
                // first found of a larger size before any smaller one.
                QStringList files = folder.entryList(filters, QDir::Files);
                std::stable_sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
                    return suffixRank(a) < suffixRank(b);
                });
                for (const QString &file : std::as_const(files)) {
                    const QString name = file.left(file.lastIndexOf(u'.'));
                    Picture &best = pictures[name];
                    if (score > best.score)
                        best = Picture { score, folder.filePath(file) };
                }
            }
        }
    }

    static int suffixRank(const QString &file)
    {
        int rank = 0;
        for (const char *suffix : kPictureSuffixes) {
            if (file.endsWith(QLatin1String(suffix)))
                return rank;
            ++rank;
        }
        return rank;
    }

public:
    // Held while a list of applications is read: one look at the folders'
    // times for the whole list.
    struct Hold
    {
        Hold()
        {
            current();
            ++s_held;
        }
        ~Hold() { --s_held; }
        Q_DISABLE_COPY_MOVE(Hold)
    };

private:
    static inline int s_held = 0;
    QStringList m_themeFolders;
    QStringList m_read; // every folder read
    QList<qint64> m_times; // their times when they were read
    std::vector<QHash<QString, Picture>> m_themes;
};

} // namespace

QString iconFilePath(const QString &icon)
{
    if (icon.isEmpty())
        return QString();
    if (QFileInfo(icon).isAbsolute())
        return QFileInfo(icon).isFile() ? icon : QString();
    // A name never climbs out of the themes.
    if (icon.contains(u'/'))
        return QString();
    if (const QString found = IconIndex::current().find(icon); !found.isEmpty())
        return found;
    for (const QString &data : xdgDataFolders()) {
        const QString found = pictureIn(data + QStringLiteral("/pixmaps"), icon);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

namespace {

// The application of an entry read from path; nullopt for an entry that is
// no application with a name and a window class.
std::optional<AppEntry> appEntryOf(
    const QHash<QString, QString> &entry, const QString &path, const QStringList &locales)
{
    if (entry.value(QStringLiteral("Type")) != QLatin1String("Application"))
        return std::nullopt;
    AppEntry app;
    app.title = platform::localisedValue(entry, QStringLiteral("Name"), locales).trimmed();
    app.identifier = platform::desktopEntryIdentifier(entry);
    if (app.title.isEmpty() || app.identifier.isEmpty())
        return std::nullopt;
    app.iconPath = iconFilePath(entry.value(QStringLiteral("Icon")).trimmed());
    app.launchPath = QFileInfo(path).absoluteFilePath();
    app.genericName = platform::localisedValue(entry, QStringLiteral("GenericName"), locales).trimmed();
    app.keywords = platform::listValue(platform::localisedValue(entry, QStringLiteral("Keywords"), locales));
    if (const auto command = platform::splitExec(entry.value(QStringLiteral("Exec"))))
        app.program = platform::commandProgram(*command);
    return app;
}

} // namespace

std::optional<AppEntry> readAppEntry(const QString &path, const QStringList &languages)
{
    const QFileInfo info(path);
    if (!path.endsWith(QLatin1String(".desktop"))) {
        if (!isExecutableFile(info))
            return std::nullopt;
        // An AppImage's window shows the application's name, not the file's.
        AppEntry app;
        app.title = platform::appImageName(info.fileName());
        app.identifier = app.title;
        app.launchPath = info.absoluteFilePath();
        return app;
    }
    const std::optional<QHash<QString, QString>> entry = platform::readDesktopEntry(path);
    if (!entry)
        return std::nullopt;
    return appEntryOf(*entry, path, platform::desktopEntryLocales(languages));
}

std::optional<AppEntry> findAppEntry(
    const QString &identifier, const QStringList &languages, const QString &iconPath)
{
    if (identifier.isEmpty())
        return std::nullopt;
    std::optional<AppEntry> first;
    platform::DesktopApplications installed;
    const IconIndex::Hold themes;
    for (const platform::DesktopApplication &entry : installed.applications()) {
        if (entry.identifier != identifier)
            continue;
        std::optional<AppEntry> app = readAppEntry(entry.path, languages);
        if (!app || app->identifier != identifier)
            continue;
        if (iconPath.isEmpty() || app->iconPath == iconPath)
            return app;
        if (!first)
            first = app;
    }
    return first;
}

std::vector<AppEntry> installedApplications(const QStringList &languages)
{
    std::vector<AppEntry> apps;
    platform::DesktopApplications installed;
    const IconIndex::Hold themes;
    const QStringList locales = platform::desktopEntryLocales(languages);
    const QStringList desktops = platform::currentDesktops();
    QSet<QString> listed;
    for (const platform::DesktopApplication &application : installed.applications()) {
        if (application.hidden)
            continue;
        const std::optional<QHash<QString, QString>> entry = platform::readDesktopEntry(application.path);
        if (!entry || !platform::shownIn(*entry, desktops)
            || !platform::tryExecInstalled(entry->value(QStringLiteral("TryExec"))))
            continue;
        std::optional<AppEntry> app = appEntryOf(*entry, application.path, locales);
        if (!app)
            continue;
        // One row per application: entries with one stored identifier
        // (matched ignoring case) under one title from one channel are the
        // same one to the user and to the windows that store it.
        const QString row = app->title + u'\n' + app->identifier.toCaseFolded() + u'\n'
            + installChannel(app->launchPath);
        if (listed.contains(row))
            continue;
        listed.insert(row);
        apps.push_back(std::move(*app));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::stable_sort(apps.begin(), apps.end(),
        [&collator](const AppEntry &a, const AppEntry &b) { return collator.compare(a.title, b.title) < 0; });
    return apps;
}

bool matchesSearch(const AppEntry &app, const QString &text)
{
    const QString wanted = text.trimmed();
    const auto has = [&wanted](const QString &field) { return field.contains(wanted, Qt::CaseInsensitive); };
    return wanted.isEmpty() || has(app.title) || has(app.genericName) || has(app.program)
        || std::any_of(app.keywords.cbegin(), app.keywords.cend(), has);
}

QString installChannel(const QString &entryPath)
{
    if (entryPath.contains(QLatin1String("/flatpak/exports/")))
        return QStringLiteral("Flatpak");
    if (entryPath.contains(QLatin1String("/snapd/desktop/")))
        return QStringLiteral("Snap");
    return QString();
}

QIcon applicationIcon(const QString &iconFile)
{
    if (!iconFile.isEmpty() && QFileInfo(iconFile).isFile()) {
        const QIcon icon(iconFile);
        if (!icon.pixmap(kAppIconProbe).isNull())
            return icon;
    }
    // Qt finds themed pictures only in a theme the desktop names.
    const QIcon themed = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (!themed.pixmap(kAppIconProbe).isNull())
        return themed;
    return QIcon(controls::imageNamed(QStringLiteral("Application"), 2));
}

} // namespace keyactions
