#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The installed applications' desktop entries, as the front application's
// names need them: read once, and again only when an applications folder
// has changed (an install or removal renames files into it, which changes
// the folder's time), so a look-up per front-window change costs a few
// stat() calls.
namespace platform {

// The data folders of the desktop: $XDG_DATA_HOME (default ~/.local/share),
// then each folder of $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
QStringList xdgDataFolders();

// The applications folders: "applications" in each data folder, in that
// order; only those that exist. Their subfolders hold entries too (Wine
// writes "wine/Programs/<folder>/<program>.desktop").
QStringList applicationsFolders();

// The file name of the program a command really runs, as its window's
// process shows it: what follows `env` and its options and assignments; a
// Flatpak's --command (else its application id) after "flatpak run"; the
// NAME of "snap run NAME"; for an AppImage, appImageName(); for a
// launcher's command, the application it launches (platform/launchers.h:
// "steam steam://rungameid/620" -> "steam_app_620"). Empty for an empty
// command.
QString commandProgram(const QStringList &command);

// The name an AppImage's file stands for, which its window shows as its
// class: the file name without ".AppImage" and from the first part that is a
// version, a build's commit hash or a machine on
// ("Krita-5.2.2-x86_64.appimage", "Krita-b0a8486-x86_64.AppImage" -> "Krita"); the
// name unchanged when it is no AppImage's.
QString appImageName(const QString &fileName);
bool isAppImageName(const QString &fileName);

// The text the settings application stores to name the application of an
// entry: its StartupWMClass, else commandProgram() of its Exec line; empty
// when it has neither. A launcher's record of what it starts (a Bottles
// program's executable) goes before the StartupWMClass the launcher wrote.
QString desktopEntryIdentifier(const QHash<QString, QString> &entry);

// The desktop-file id of the entry at a path relative to its applications
// folder: "wine/Programs/CLIP STUDIO/CLIP STUDIO PAINT.desktop" ->
// "wine-Programs-CLIP STUDIO-CLIP STUDIO PAINT" (without ".desktop").
QString desktopFileId(const QString &relativePath);

struct DesktopApplication
{
    QString fileId; // desktopFileId(): "org.kde.krita"
    QString identifier; // desktopEntryIdentifier()
    QString name; // Name, untranslated
    QString startupWmClass; // empty where a launcher's record goes before it
    QString program; // commandProgram() of the Exec line
    bool hidden = false; // NoDisplay: a helper entry (a file type's opener)
    QString path; // the entry's file

    friend bool operator==(const DesktopApplication &, const DesktopApplication &) = default;
};

class DesktopApplications
{
public:
    // Entries of `folders` and their subfolders, in that order (an entry id
    // found in an earlier folder hides the same id in later ones); the
    // desktop's applicationsFolders() as they stand at each look-up when
    // empty.
    explicit DesktopApplications(const QStringList &folders = {});

    // The entry of a window: the one whose file id is the sandbox's
    // application id (a Flatpak's) or whose file is appId (the entry a
    // process names in its environment), else the first whose StartupWMClass
    // equals one of windowClasses ignoring case, else whose file id does,
    // else one without StartupWMClass whose program is one of programs;
    // shown entries before NoDisplay ones in each pass. Nullopt when none
    // fits.
    std::optional<DesktopApplication> find(
        const QStringList &windowClasses, const QStringList &programs, const QString &appId = QString());

    // Every entry, the shown ones first, each group in the order of the
    // folders and of their file ids.
    QList<DesktopApplication> applications();

private:
    void refresh();

    QStringList m_fixedFolders;
    QStringList m_signature; // folder paths and times of the last reading
    QStringList m_readFolders; // every folder read last time, subfolders included
    QList<DesktopApplication> m_entries;
};

} // namespace platform
