#pragma once

#include <optional>
#include <vector>

#include <QIcon>
#include <QString>
#include <QStringList>

#include "platform/desktopapplications.h"

class QIcon;

// The applications a user picks for a custom action or a per-application
// set. On Linux an application is a desktop entry (".desktop" file) or an
// executable file, and one text names it in both programs: its window class
// (platform::desktopEntryIdentifier()), which the driver finds among the
// names of the front window (platform::FrontApplication::isNamed()).
namespace keyactions {

struct AppEntry
{
    // The entry's localised Name; an executable's file name.
    QString title;
    // The window class: platform::desktopEntryIdentifier() of an entry; an
    // executable's file name (an AppImage's platform::appImageName()).
    QString identifier;
    // The icon file the entry's Icon names (an absolute path, or a name
    // looked up in the icon themes); empty when there is none.
    QString iconPath;
    // What the driver's launch action takes: the entry's or the
    // executable's path.
    QString launchPath;
    // What else users type to find an entry: its localised GenericName
    // ("Image Editor") and Keywords, and the program its Exec line runs
    // (platform::commandProgram()); empty for an executable.
    QString genericName;
    QStringList keywords;
    QString program;

    friend bool operator==(const AppEntry &, const AppEntry &) = default;
};

// The application at path, its texts in the first of `languages` (tags such
// as "de-AT" or "zh-Hans") that the entry has. Nullopt for anything that is
// neither a readable desktop entry of type Application with a name and a
// window class nor an executable file.
std::optional<AppEntry> readAppEntry(const QString &path, const QStringList &languages);

// The applications folders (platform/desktopapplications.h).
using platform::applicationsFolders;

// The installed desktop entry whose window class is `identifier`, for the
// title of a stored set: among several, the one whose icon is iconPath (the
// set's own), else the first one in the applications folders; nullopt when
// none has it.
std::optional<AppEntry> findAppEntry(
    const QString &identifier, const QStringList &languages, const QString &iconPath = QString());

// The installed applications a user picks from: every entry of the
// applications folders and their subfolders that the desktop's menus show
// (not NoDisplay, shown on the running desktop by OnlyShowIn and NotShowIn,
// its TryExec program installed), read as the driver reads them, sorted by
// title. Two entries of one application (the same title and identifier,
// from the same install channel) are listed once, the first in the folders'
// order.
std::vector<AppEntry> installedApplications(const QStringList &languages);

// Whether the search text (trimmed; empty finds everything) is part of the
// application's title, generic name, one of its keywords or its program,
// ignoring case.
bool matchesSearch(const AppEntry &app, const QString &text);

// The install channel of an entry, by the folder its channel exports it to
// ("Flatpak", "Snap"); empty for the system's packages and the user's own
// entries.
QString installChannel(const QString &entryPath);

// The file of an icon: an absolute path as it is (when it exists), else the
// largest picture of that name in the icon themes ("hicolor" after the
// desktop's own theme) of $XDG_DATA_HOME/icons, $XDG_DATA_DIRS/*/icons and
// ~/.icons, else in /usr/share/pixmaps; empty when there is none.
QString iconFilePath(const QString &icon);

// The picture that shows an application: its icon file (iconFilePath()),
// else the desktop theme's picture of a program, else the settings
// application's own, so that every listed application has one, also on a
// desktop that sets no icon theme. Every list of applications draws them so.
QIcon applicationIcon(const QString &iconFile);

} // namespace keyactions
