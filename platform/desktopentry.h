#pragma once

#include <optional>

#include <QHash>
#include <QString>
#include <QStringList>

// Desktop entries (".desktop" files), as far as both programs read them: the
// settings application for the title, icon and window class of an
// application the user picks, the driver for the command that launches it.
namespace platform {

// Larger than any desktop entry, small enough to read on the main thread.
inline constexpr qint64 kMaxDesktopEntryBytes = 256 * 1024;

// The keys of the "[Desktop Entry]" group with their values, the general
// escapes (\s \n \t \r \\) undone; a localised key keeps its locale in its
// name ("Name[de]"). Nullopt when the path is not a readable regular file
// of at most kMaxDesktopEntryBytes (read without waiting on it) or has no
// such group.
std::optional<QHash<QString, QString>> readDesktopEntry(const QString &path);

// An Exec value as a program and its arguments: split on blanks, double
// quotes group, a backslash escapes the next character (inside quotes and,
// as shells and the desktops read it, outside them), field codes such as %f
// %U %i are dropped, "%%" is a percent sign. Nullopt for an unclosed quote
// or an empty program.
std::optional<QStringList> splitExec(const QString &exec);

// The value of a localised key for the first of the locales that has one
// ("de_AT" tries "Name[de_AT]", then "Name[de]"), else the key's own value;
// null when the entry has neither.
QString localisedValue(const QHash<QString, QString> &entry, const QString &key, const QStringList &locales);

// The desktop-entry locales of preferred-language tags ("de-AT" -> "de_AT",
// "zh-Hans" -> "zh_CN", "zh-Hant" -> "zh_TW"), in order.
QStringList desktopEntryLocales(const QStringList &languages);

// The items of a list value ("GNOME;KDE;", "paint;photo;"), blanks round
// each trimmed, empty ones dropped; "\;" is a semicolon inside an item.
QStringList listValue(const QString &value);

// The running desktop's names, most specific first ("ubuntu:GNOME"), from
// $XDG_CURRENT_DESKTOP; empty when it is unset.
QStringList currentDesktops();

// Whether the desktops' menus show the entry on one of `desktops`: the first
// of them that OnlyShowIn or NotShowIn names decides, as the desktops read
// it; when neither names any, the entry is shown unless it has an
// OnlyShowIn list. Names compare exactly ("KDE" is not "kde").
bool shownIn(const QHash<QString, QString> &entry, const QStringList &desktops);

// Whether the program of a TryExec value is installed: an absolute path that
// is an executable file, else an executable file of that name in a folder of
// $PATH. True for an empty value (the entry names none).
bool tryExecInstalled(const QString &tryExec);

} // namespace platform
