#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// Desktop entries that start a program through a launcher: a Steam or Lutris
// game, a Bottles or Wine program, a Java archive. The application such an
// entry stands for is the program it launches, named as that program's
// windows and processes are: a Steam game's windows go by "steam_app_<id>",
// a Windows program's (Wine's) by its file name in lower case, a Java
// archive's process by the archive on its command line. Where a launcher's
// records cannot be read, the name still is one that the launcher's own
// window never carries.
namespace platform {

// Where the launchers keep their records. A test gives its own.
struct LauncherFolders
{
    QString dataHome; // $XDG_DATA_HOME, else ~/.local/share
    QString configHome; // $XDG_CONFIG_HOME, else ~/.config
    QString home;

    static LauncherFolders fromEnvironment();
};

// The name of the application a launcher's command starts: `program` is the
// launcher's file name (or a Flatpak's application id), `arguments` follow
// it, `environment` holds the command's own assignments
// ("WINEPREFIX=/home/ana/.wine"). Nullopt when the command is not one that
// starts another application (Steam's own entry, a Java program without
// -jar).
std::optional<QString> launchedApplication(const QString &program, const QStringList &arguments,
    const QStringList &environment, const LauncherFolders &folders = LauncherFolders::fromEnvironment());

// Wine's loader: "wine", "wine64".
bool isWineLoader(const QString &program);

// The class Wine gives the windows of a Windows program: the file name of its
// path (Windows' or Unix' separators) in lower case, ".exe" added when it has
// no extension ("C:\\Program Files\\SAI\\SAI.exe" -> "sai.exe", "notepad" ->
// "notepad.exe").
QString wineWindowClass(const QString &programPath);

// The file name of the archive that "java [OPTION...] -jar ARCHIVE" runs;
// empty for any other command.
QString javaArchive(const QStringList &command);

// The value of `game: exe:` in a Lutris game's configuration: the program it
// runs. Empty when there is none.
QString lutrisGameExe(const QByteArray &yaml);

// The executable of the program named `name` among a bottle's
// External_Programs (bottle.yml), else the file name of its path. Empty when
// the bottle has no such program.
QString bottleProgramExe(const QByteArray &yaml, const QString &name);

// The program a Windows shortcut (".lnk") points at: its local base path.
// Nullopt when the bytes are no shortcut or name no local path.
std::optional<QString> shellLinkTarget(QByteArrayView bytes);

} // namespace platform
