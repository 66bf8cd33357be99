/*
 * Parses desktop entries and interprets their values. readDesktopEntry turns a file's [Desktop
 * Entry] group into a map of raw keys, and the other functions each read one kind of value from
 * such a map or from the environment. splitExec turns an Exec value into a command, localisedValue
 * picks a translation using the locales desktopEntryLocales derives, and shownIn combines
 * listValue with the desktop names from currentDesktops(). No state is kept between calls.
 */
#include "platform/desktopentry.h"

#include <QStandardPaths>

#include "platform/files.h"

namespace platform {

namespace {

// The general escapes of a desktop-entry string value.
QString unescapeValue(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash as the last character has nothing to escape and is kept as it is.
        if (value.at(i) != u'\\' || i + 1 == value.size()) {
            out += value.at(i);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '\\': out += u'\\'; break;
        // An unknown escape keeps both characters, so "\;" survives for listValue to read as a
        // semicolon inside an item.
        default: out += u'\\'; out += next; break;
        }
    }
    return out;
}

} // namespace

std::optional<QHash<QString, QString>> readDesktopEntry(const QString &path)
{
    // A custom action names the path: whatever it has turned into, the read
    // must not wait on it.
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxDesktopEntryBytes);
    if (!bytes)
        return std::nullopt;
    QHash<QString, QString> entry;
    bool found = false;
    bool inEntry = false;
    for (QString line : QString::fromUtf8(*bytes).split(u'\n')) {
        // Trimming also drops the '\r' of a line with Windows line ends.
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            // Any other group header ends the entry's group, so keys of a later group such as
            // "[Desktop Action new]" are not read; found stays true once the group has been seen.
            inEntry = line == QLatin1String("[Desktop Entry]");
            found = found || inEntry;
            continue;
        }
        if (!inEntry || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Neither a line without '=' (-1) nor one with an empty key (0) is a key.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The first of a repeated key counts.
        if (!entry.contains(key))
            entry.insert(key, unescapeValue(line.mid(eq + 1).trimmed()));
    }
    if (!found)
        return std::nullopt;
    return entry;
}

std::optional<QStringList> splitExec(const QString &exec)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            // Inside quotes a backslash takes the next character literally, so "a\"b" inside
            // quotes becomes a"b.
            if (c == u'\\' && i + 1 < exec.size()) {
                word += exec.at(++i);
            } else if (c == u'"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == u' ' || c == u'\t') {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else if (c == u'"') {
            quoted = true;
            inWord = true;
        } else if (c == u'\\' && i + 1 < exec.size()) {
            // Outside quotes as a shell reads it: Wine's menu entries escape
            // the blanks and backslashes of a Windows path so.
            word += exec.at(++i);
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    // An unclosed quote, as in: app "my file, ends the loop with quoted still set.
    if (quoted)
        return std::nullopt;
    if (inWord)
        words << word;

    QStringList command;
    for (const QString &w : std::as_const(words)) {
        // A lone field code such as %U drops the whole word; "%%" on its own is kept and becomes
        // "%".
        if (w.size() == 2 && w.at(0) == u'%' && w.at(1) != u'%')
            continue; // a field code on its own
        QString expanded;
        for (qsizetype i = 0; i < w.size(); ++i) {
            // Traced: "--file=%f" gives "--file=", "50%%" gives "50%"; a '%' that ends a word has
            // no following code and is kept.
            if (w.at(i) == u'%' && i + 1 < w.size()) {
                if (w.at(i + 1) == u'%')
                    expanded += u'%';
                ++i; // other field codes inside a word are dropped
            } else {
                expanded += w.at(i);
            }
        }
        command << expanded;
    }
    // An Exec of only field codes or blanks, or one whose first word is "" in quotes, has no
    // program.
    if (command.isEmpty() || command.first().isEmpty())
        return std::nullopt;
    return command;
}

QString localisedValue(const QHash<QString, QString> &entry, const QString &key, const QStringList &locales)
{
    for (const QString &locale : locales) {
        QStringList tries { locale };
        if (const qsizetype cut = locale.indexOf(u'_'); cut > 0)
            tries << locale.left(cut);
        for (const QString &name : std::as_const(tries)) {
            const auto it = entry.constFind(key + u'[' + name + u']');
            // A translation that is present but empty falls through to the next try, so it never
            // hides the untranslated value.
            if (it != entry.constEnd() && !it->isEmpty())
                return *it;
        }
    }
    return entry.value(key);
}

QStringList desktopEntryLocales(const QStringList &languages)
{
    QStringList locales;
    for (const QString &tag : languages) {
        QString locale;
        // Prefix tests, so "zh-Hans-CN" also becomes zh_CN.
        if (tag.startsWith(QLatin1String("zh-Hans")))
            locale = QStringLiteral("zh_CN");
        else if (tag.startsWith(QLatin1String("zh-Hant")))
            locale = QStringLiteral("zh_TW");
        else
            locale = QString(tag).replace(u'-', u'_');
        // "zh-Hans" and "zh-Hans-CN" both give zh_CN, which is kept once at its first place.
        if (!locale.isEmpty() && !locales.contains(locale))
            locales << locale;
    }
    return locales;
}

QStringList listValue(const QString &value)
{
    QStringList items;
    QString item;
    const auto add = [&] {
        if (const QString trimmed = item.trimmed(); !trimmed.isEmpty())
            items << trimmed;
        item.clear();
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // Only "\;" is undone here; readDesktopEntry has already undone the general escapes.
        if (c == u'\\' && i + 1 < value.size() && value.at(i + 1) == u';')
            item += value.at(++i);
        else if (c == u';')
            add();
        else
            item += c;
    }
    // The last item needs no trailing ';'.
    add();
    return items;
}

QStringList currentDesktops()
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
}

bool shownIn(const QHash<QString, QString> &entry, const QStringList &desktops)
{
    const auto only = entry.constFind(QStringLiteral("OnlyShowIn"));
    const QStringList onlyIn = only == entry.constEnd() ? QStringList() : listValue(*only);
    const QStringList notIn = listValue(entry.value(QStringLiteral("NotShowIn")));
    // Desktops are asked in their order, and for each one OnlyShowIn before NotShowIn: with
    // desktops {ubuntu, GNOME}, NotShowIn=GNOME; and no OnlyShowIn, ubuntu matches neither and
    // GNOME hides the entry.
    for (const QString &desktop : desktops) {
        if (onlyIn.contains(desktop))
            return true;
        if (notIn.contains(desktop))
            return false;
    }
    // "OnlyShowIn=" with no desktop at all shows the entry nowhere.
    return only == entry.constEnd();
}

bool tryExecInstalled(const QString &tryExec)
{
    const QString program = tryExec.trimmed();
    // Trimmed first, so a value of blanks counts as naming no program.
    return program.isEmpty() || !QStandardPaths::findExecutable(program).isEmpty();
}

} // namespace platform
