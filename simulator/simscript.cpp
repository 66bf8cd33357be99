/*
 * Turns one line of a simulator script into a Command or an error message. parseLine first cuts
 * off any '#' comment outside quotes. A CommandParser then takes the first token from its Lexer as
 * the command word and dispatches on it. Each branch pulls the rest of the line either as tokens
 * or as raw JSON text, checks the counts and ranges, and fills the Command. The first failed check
 * records its message and ends the parse. resolveDevice maps a device argument to a device key,
 * and isSetupCommand sorts command kinds into two groups.
 */
#include "simscript.h"

#include <cctype>
#include <cmath>
#include <limits>

#include <QRegularExpression>

#include "simjson.h"
#include "store/ovmodels.h"

namespace driverapp {

// True for exactly the eleven kinds listed below; any other kind, including Report, Connect, Wait
// and Quit, gives false.
bool isSetupCommand(CommandKind kind)
{
    switch (kind) {
    case CommandKind::Display:
    case CommandKind::Undisplay:
    case CommandKind::Front:
    case CommandKind::Default:
    case CommandKind::Config:
    case CommandKind::HidOpen:
    case CommandKind::Running:
    case CommandKind::Languages:
    case CommandKind::Pointer:
    case CommandKind::Alert:
    case CommandKind::FilePanel:
        return true;
    default:
        return false;
    }
}

// Accepts either "VENDOR-PRODUCT" in decimal or a model's exact product name. For example,
// "1234-5678" gives vendor 1234 and product 5678, and the key is devKeyFrom(1234, 5678). Capping
// each number at 9 digits keeps toInt below the int limit. Either out-pointer may be null, in
// which case that value is not written.
std::optional<QString> resolveDevice(const QString &text, int *vendorId, int *productId)
{
    static const QRegularExpression keyPattern(QStringLiteral("^([0-9]{1,9})-([0-9]{1,9})$"));
    int vendor = 0;
    int product = 0;
    const auto match = keyPattern.match(text);
    if (match.hasMatch()) {
        vendor = match.captured(1).toInt();
        product = match.captured(2).toInt();
    } else {
        bool found = false;
        for (const store::ModelRow &row : store::modelRows()) {
            // Rows without a product name are skipped. The comparison is exact and case-sensitive,
            // and the first matching row wins.
            if (row.productName && text == QString::fromUtf8(row.productName)) {
                vendor = row.vendorId;
                product = row.productId;
                found = true;
                break;
            }
        }
        // An unknown name returns nullopt and leaves both out-values untouched.
        if (!found)
            return std::nullopt;
    }
    if (vendorId)
        *vendorId = vendor;
    if (productId)
        *productId = product;
    return store::devKeyFrom(vendor, product);
}

namespace {

bool isBlank(QChar c)
{
    // Only space, tab and carriage return separate tokens, so a trailing '\r' on a line is skipped
    // like a space.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

// Cuts the comment off: a '#' outside double quotes. Quotes of tokens and of
// JSON strings both escape with a backslash, so one scan serves both.
std::optional<QString> withoutComment(const QString &text, QString *error)
{
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A backslash inside quotes skips the next character, so an escaped quote does not end
            // the quoted part. For example, "a\"#b" stays whole.
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('#')) {
            // Everything from the '#' onward is dropped. For example, "wait 1 # pause" becomes
            // "wait 1 ", and the lexer ignores the trailing blank.
            return text.left(i);
        }
    }
    // A quote still open at the end of the line is an error, even when the line has no '#'.
    if (quoted) {
        *error = QStringLiteral("unterminated quote");
        return std::nullopt;
    }
    return text;
}

// Splits a line into blank-separated tokens. Quotes can open and close anywhere in a token and
// only keep blanks inside it, so name="A B" yields the single token name=A B. It also offers
// rest() for the raw remainder, which the JSON arguments use.
class Lexer
{
public:
    explicit Lexer(QString text)
        : m_text(std::move(text))
    { }

    // The next token with its quotes removed; nullopt at the end.
    std::optional<QString> next()
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            return std::nullopt;
        QString token;
        bool quoted = false;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            // A blank ends the token only outside quotes.
            if (!quoted && isBlank(c))
                break;
            ++m_pos;
            if (c == QLatin1Char('"')) {
                // Quote marks only toggle the state and are not kept, so "" on its own yields an
                // empty token rather than no token.
                quoted = !quoted;
            } else if (quoted && c == QLatin1Char('\\') && m_pos < m_text.size()) {
                token += m_text[m_pos++];
            } else {
                token += c;
            }
        }
        return token;
    }

    // Consumes every token left, so nothing more can be read from this lexer afterwards.
    QStringList remaining()
    {
        QStringList tokens;
        while (auto token = next())
            tokens.append(*token);
        return tokens;
    }

    // Returns the untokenised remainder, trimmed, with its quotes and backslashes intact. This is
    // what lets JSON text keep its own quoting.
    QString rest()
    {
        skipBlanks();
        const QString text = m_text.mid(m_pos).trimmed();
        m_pos = m_text.size();
        return text;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
            ++m_pos;
    }

    QString m_text;
    qsizetype m_pos = 0;
};

// Takes an optional 0x or 0X prefix, then 1 to 16 hex digits, then checks the result against the
// inclusive max. For example, "0x1F" with max 0xFFFF gives 31, while "10000" with max 0xFFFF gives
// nullopt. A lone "0x" is empty after the prefix and fails.
std::optional<quint64> parseHex(QString text, quint64 max)
{
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    if (text.isEmpty() || text.size() > 16)
        return std::nullopt;
    for (const QChar c : text) {
        if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7F)
            return std::nullopt;
    }
    bool ok = false;
    const quint64 value = text.toULongLong(&ok, 16);
    if (!ok || value > max)
        return std::nullopt;
    return value;
}

// Accepts an optional minus sign and 1 to 18 digits, with no plus sign and no blanks. Eighteen
// digits always fit in qint64, so only the inclusive min/max check can reject a matching text.
std::optional<qint64> parseDecimal(const QString &text, qint64 min, qint64 max)
{
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]{1,18}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const qint64 value = text.toLongLong();
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

// Accepts plain decimals such as "1.", ".5", "-2" and "3e4", with an optional sign and exponent.
// The pattern rejects "inf", "nan" and hex. An overflowing exponent such as "1e999" is rejected by
// one of the two checks below.
std::optional<double> parseReal(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A display id: decimal, or hexadecimal with 0x.
std::optional<quint32> parseDisplayId(const QString &text)
{
    // With the prefix the id is read as hex, otherwise as decimal. Either way the limit is the
    // quint32 maximum, 4294967295.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        auto value = parseHex(text, std::numeric_limits<quint32>::max());
        return value ? std::optional<quint32>(quint32(*value)) : std::nullopt;
    }
    auto value = parseDecimal(text, 0, std::numeric_limits<quint32>::max());
    return value ? std::optional<quint32>(quint32(*value)) : std::nullopt;
}

// "key=value" with one of the given keys; nullopt when the token is none.
std::optional<std::pair<QString, QString>> option(const QString &token)
{
    // -1 means the token has no '=', and 0 means it has an empty key; neither is an option. Only
    // the first '=' splits, so "a=b=c" gives ("a", "b=c"), and "a=" gives an empty value.
    const qsizetype equals = token.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return std::nullopt;
    return std::make_pair(token.left(equals), token.mid(equals + 1));
}

// A parser serves one line. dispatch fills m_command step by step, and the first failure stores
// its message in m_error, after which the partly filled command is discarded.
class CommandParser
{
public:
    CommandParser(const QString &text, int line)
        : m_lexer(text)
    {
        m_command.line = line;
    }

    ParsedLine parse()
    {
        // A line with no tokens, such as an empty or comment-only line, gives a default ParsedLine
        // that carries neither a command nor an error.
        const auto word = m_lexer.next();
        if (!word)
            return {};
        if (!dispatch(*word))
            return ParsedLine { std::nullopt, m_error };
        return ParsedLine { m_command, QString() };
    }

private:
    // Returns false so that every check can end with return fail(...).
    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }

    // Both bounds are inclusive, and the usage text becomes the error message.
    bool needArgs(const QStringList &args, qsizetype min, qsizetype max, const char *usage)
    {
        if (args.size() < min || args.size() > max)
            return fail(QStringLiteral("usage: %1").arg(QLatin1String(usage)));
        return true;
    }

    // "... after SECONDS" at the end of an alert or filepanel line: taken
    // off the arguments.
    bool heldOpen(QStringList *args)
    {
        // Only the exact shape "X after SECONDS" is handled. Any other argument list passes
        // through unchanged, and needArgs then reports the usage. For example, "alert 2 after 1.5"
        // gives heldOpen = 1.5 and args ["2"].
        if (args->size() != 3 || args->at(1) != QLatin1String("after"))
            return true;
        auto seconds = parseReal(args->at(2));
        if (!seconds || *seconds < 0 || *seconds > kMaxWaitSeconds)
            return fail(QStringLiteral("seconds must be a number from 0 to %1").arg(kMaxWaitSeconds));
        m_command.heldOpen = *seconds;
        // Drops "after" and the seconds, so the caller sees only the one real argument.
        args->resize(1);
        return true;
    }

    bool device(const QString &text)
    {
        // On success, resolveDevice writes the vendor and product ids straight into the command.
        auto key = resolveDevice(text, &m_command.vendorId, &m_command.productId);
        if (!key)
            return fail(QStringLiteral("no device key or product name \"%1\"").arg(text));
        m_command.key = *key;
        return true;
    }

    // The whole remainder must be one JSON value. The config and notify branches pass mapOnly,
    // which demands a JSON object; default accepts any JSON type.
    bool json(const QString &text, bool mapOnly)
    {
        if (text.isEmpty())
            return fail(QStringLiteral("JSON value expected"));
        QString why;
        auto value = json::toValue(text.toUtf8(), &why);
        if (!value)
            return fail(QStringLiteral("bad JSON: %1").arg(why));
        if (mapOnly && value->typeId() != QMetaType::QVariantMap)
            return fail(QStringLiteral("JSON object expected"));
        m_command.value = *value;
        return true;
    }

    bool dispatch(const QString &word)
    {
        Command &c = m_command;
        if (word == QLatin1String("display")) {
            c.kind = CommandKind::Display;
            const QStringList args = m_lexer.remaining();
            // Five arguments are required: the id and the four geometry numbers. Options may
            // follow in any order, and a repeated option overwrites the earlier one.
            if (args.size() < 5)
                return fail(QStringLiteral(
                    "usage: display ID X Y W H [main] [builtin] [name=\"TEXT\"] [vendor=HEX]"));
            auto id = parseDisplayId(args[0]);
            if (!id)
                return fail(QStringLiteral("bad display id \"%1\"").arg(args[0]));
            double numbers[4];
            for (int i = 0; i < 4; ++i) {
                auto value = parseReal(args[1 + i]);
                if (!value)
                    return fail(QStringLiteral("bad number \"%1\"").arg(args[1 + i]));
                numbers[i] = *value;
            }
            // Width and height must be greater than zero; x and y may be negative.
            if (numbers[2] <= 0 || numbers[3] <= 0)
                return fail(QStringLiteral("width and height must be positive"));
            c.display.id = *id;
            c.display.bounds = QRectF(numbers[0], numbers[1], numbers[2], numbers[3]);
            for (qsizetype i = 5; i < args.size(); ++i) {
                const QString &arg = args[i];
                if (arg == QLatin1String("main")) {
                    c.display.main = true;
                } else if (arg == QLatin1String("builtin")) {
                    c.display.builtin = true;
                } else if (auto opt = option(arg); opt && opt->first == QLatin1String("name")) {
                    c.display.productName = opt->second;
                } else if (opt && opt->first == QLatin1String("vendor")) {
                    auto vendor = parseHex(opt->second, std::numeric_limits<quint32>::max());
                    if (!vendor)
                        return fail(QStringLiteral("bad vendor \"%1\"").arg(opt->second));
                    c.display.vendor = quint32(*vendor);
                } else {
                    return fail(QStringLiteral("unknown display option \"%1\"").arg(arg));
                }
            }
            return true;
        }
        if (word == QLatin1String("undisplay")) {
            c.kind = CommandKind::Undisplay;
            const QStringList args = m_lexer.remaining();
            if (!needArgs(args, 1, 1, "undisplay ID"))
                return false;
            auto id = parseDisplayId(args[0]);
            if (!id)
                return fail(QStringLiteral("bad display id \"%1\"").arg(args[0]));
            c.display.id = *id;
            return true;
        }
        if (word == QLatin1String("front")) {
            c.kind = CommandKind::Front;
            const QStringList args = m_lexer.remaining();
            // The one-word form "front window" sets followWindow. Any other argument list must be
            // exactly a bundle id and a process name.
            if (args.size() == 1 && args[0] == QLatin1String("window")) {
                c.followWindow = true;
                return true;
            }
            if (!needArgs(args, 2, 2, "front BUNDLE-ID \"PROCESS NAME\""))
                return false;
            c.bundleId = args[0];
            c.processName = args[1];
            return true;
        }
        if (word == QLatin1String("default")) {
            c.kind = CommandKind::Default;
            auto key = m_lexer.next();
            if (!key)
                return fail(QStringLiteral("usage: default KEY JSON"));
            c.key = *key;
            // The JSON is the raw rest of the line, so its spaces and quotes reach the JSON parser
            // unchanged.
            return json(m_lexer.rest(), false);
        }
        if (word == QLatin1String("config")) {
            c.kind = CommandKind::Config;
            auto name = m_lexer.next();
            if (!name)
                return fail(QStringLiteral("usage: config DEVICE JSON"));
            // A bad device stops the parse before the JSON is read.
            return device(*name) && json(m_lexer.rest(), true);
        }
        if (word == QLatin1String("connect"))
            return connect();
        if (word == QLatin1String("report")) {
            c.kind = CommandKind::Report;
            const QStringList args = m_lexer.remaining();
            if (args.size() < 2)
                return fail(QStringLiteral("usage: report IFACE HEX..."));
            c.iface = args[0];
            // Hex digits may be split across tokens. For example, "report 0 01 02 0304" joins to
            // "01020304", which gives 4 bytes. A 0x prefix fails, because 'x' is not a hex digit.
            const QString digits = args.mid(1).join(QString());
            if (digits.size() % 2)
                return fail(QStringLiteral("odd number of hex digits"));
            for (const QChar ch : digits) {
                if (ch.unicode() > 0x7F || !isxdigit(ch.toLatin1()))
                    return fail(QStringLiteral("bad hex digit '%1'").arg(ch));
            }
            c.bytes = QByteArray::fromHex(digits.toLatin1());
            return true;
        }
        if (word == QLatin1String("remove")) {
            c.kind = CommandKind::Remove;
            const QStringList args = m_lexer.remaining();
            if (!needArgs(args, 1, 1, "remove IFACE"))
                return false;
            c.iface = args[0];
            return true;
        }
        if (word == QLatin1String("modifiers")) {
            c.kind = CommandKind::Modifiers;
            const QStringList args = m_lexer.remaining();
            if (!needArgs(args, 2, 2, "modifiers KEYCODE FLAGS"))
                return false;
            // Both values are parsed first, and a bad key code is reported before bad flags.
            auto code = parseDecimal(args[0], 0, 0xFFFF);
            auto flags = parseHex(args[1], std::numeric_limits<quint64>::max());
            if (!code)
                return fail(QStringLiteral("bad key code \"%1\"").arg(args[0]));
            if (!flags)
                return fail(QStringLiteral("bad flags \"%1\"").arg(args[1]));
            c.keyCode = quint16(*code);
            c.flags = *flags;
            return true;
        }
        if (word == QLatin1String("notify")) {
            c.kind = CommandKind::Notify;
            auto name = m_lexer.next();
            // An empty quoted name ("") is rejected like a missing one.
            if (!name || name->isEmpty())
                return fail(QStringLiteral("usage: notify NAME [object=\"TEXT\"] [JSON]"));
            c.name = *name;
            QString rest = m_lexer.rest();
            // object= is recognised only directly after the name. A second Lexer reads it, so
            // quotes work. For example, notify N object="A B" {"k":1} gives object "A B" and the
            // JSON {"k":1}. The token always exists here, because rest is not empty.
            if (rest.startsWith(QLatin1String("object="))) {
                Lexer objectLexer(rest);
                auto token = objectLexer.next();
                // Drops the seven characters of "object=", leaving the unquoted text.
                c.object = token->mid(int(qstrlen("object=")));
                rest = objectLexer.rest();
            }
            // Without JSON, the notification carries an empty map.
            if (rest.isEmpty()) {
                c.value = QVariantMap();
                return true;
            }
            return json(rest, true);
        }
        if (word == QLatin1String("wait")) {
            c.kind = CommandKind::Wait;
            const QStringList args = m_lexer.remaining();
            if (!needArgs(args, 1, 1, "wait SECONDS"))
                return false;
            auto seconds = parseReal(args[0]);
            // The range is 0 to kMaxWaitSeconds inclusive, the same limit that heldOpen applies.
            if (!seconds || *seconds < 0 || *seconds > kMaxWaitSeconds)
                return fail(QStringLiteral("seconds must be a number from 0 to %1").arg(kMaxWaitSeconds));
            c.seconds = *seconds;
            return true;
        }
        if (word == QLatin1String("dump")) {
            c.kind = CommandKind::Dump;
            const QStringList args = m_lexer.remaining();
            if (!needArgs(args, 1, 1, "dump DEVICE"))
                return false;
            return device(args[0]);
        }
        if (word == QLatin1String("hidopen")) {
            c.kind = CommandKind::HidOpen;
            const QStringList args = m_lexer.remaining();
            if (!needArgs(args, 2, 2, "hidopen main|m517 CODE"))
                return false;
            // The manager name must be exactly "main" or "m517", case-sensitive.
            if (args[0] == QLatin1String("main"))
                c.manager = HidManagerName::Main;
            else if (args[0] == QLatin1String("m517"))
                c.manager = HidManagerName::M517;
            else
                return fail(QStringLiteral("no manager \"%1\" (main or m517)").arg(args[0]));
            auto code = parseHex(args[1], std::numeric_limits<quint32>::max());
            if (!code)
                return fail(QStringLiteral("bad code \"%1\"").arg(args[1]));
            c.code = quint32(*code);
            return true;
        }
        if (word == QLatin1String("running")) {
            c.kind = CommandKind::Running;
            const QStringList args = m_lexer.remaining();
            if (!needArgs(args, 2, 2, "running BUNDLE-ID COUNT"))
                return false;
            // The count runs from 0 to 1000, written in decimal.
            auto count = parseDecimal(args[1], 0, 1000);
            if (!count)
                return fail(QStringLiteral("bad count \"%1\"").arg(args[1]));
            c.bundleId = args[0];
            c.count = int(*count);
            return true;
        }
        if (word == QLatin1String("languages")) {
            c.kind = CommandKind::Languages;
            // Every remaining token becomes a tag as written, and at least one tag is needed.
            c.languages = m_lexer.remaining();
            if (c.languages.isEmpty())
                return fail(QStringLiteral("usage: languages TAG..."));
            return true;
        }
        if (word == QLatin1String("pointer")) {
            c.kind = CommandKind::Pointer;
            const QStringList args = m_lexer.remaining();
            if (!needArgs(args, 2, 2, "pointer X Y"))
                return false;
            auto x = parseReal(args[0]);
            auto y = parseReal(args[1]);
            if (!x || !y)
                return fail(QStringLiteral("bad position"));
            c.point = QPointF(*x, *y);
            return true;
        }
        if (word == QLatin1String("alert")) {
            c.kind = CommandKind::Alert;
            QStringList args = m_lexer.remaining();
            if (!heldOpen(&args))
                return false;
            if (!needArgs(args, 1, 1, "alert N"))
                return false;
            // The button number runs from 0 to 100.
            auto button = parseDecimal(args[0], 0, 100);
            if (!button)
                return fail(QStringLiteral("bad button \"%1\"").arg(args[0]));
            c.button = int(*button);
            return true;
        }
        if (word == QLatin1String("filepanel")) {
            c.kind = CommandKind::FilePanel;
            QStringList args = m_lexer.remaining();
            if (!heldOpen(&args))
                return false;
            if (!needArgs(args, 1, 1, "filepanel PATH|cancel"))
                return false;
            // "cancel" leaves path unset; any other single token is taken as the path.
            if (args[0] != QLatin1String("cancel"))
                c.path = args[0];
            return true;
        }
        if (word == QLatin1String("press")) {
            c.kind = CommandKind::Press;
            const QStringList args = m_lexer.remaining();
            if (!needArgs(args, 2, 2, "press WINDOW CONTROL"))
                return false;
            c.window = args[0];
            c.control = args[1];
            return true;
        }
        if (word == QLatin1String("quit")) {
            c.kind = CommandKind::Quit;
            // quit and defaults take no arguments; any extra token fails with the usage.
            return needArgs(m_lexer.remaining(), 0, 0, "quit");
        }
        if (word == QLatin1String("defaults")) {
            c.kind = CommandKind::Defaults;
            return needArgs(m_lexer.remaining(), 0, 0, "defaults");
        }
        // Command words are matched exactly and case-sensitively.
        return fail(QStringLiteral("unknown command \"%1\"").arg(word));
    }

    // Reads the interface, the device, and then key=value options in any order. page= is required.
    // Without pairs=, a single pair is built from the page and whatever usage the command holds,
    // which is the usage= value if one was given.
    bool connect()
    {
        Command &c = m_command;
        c.kind = CommandKind::Connect;
        const QStringList args = m_lexer.remaining();
        if (args.size() < 3)
            return fail(QStringLiteral("usage: connect IFACE DEVICE page=HEX [usage=HEX] "
                                       "[pairs=PAGE:USAGE,...] [product=\"TEXT\"]"));
        c.iface = args[0];
        if (!device(args[1]))
            return false;
        bool hasPage = false;
        bool hasPairs = false;
        for (qsizetype i = 2; i < args.size(); ++i) {
            auto opt = option(args[i]);
            if (!opt)
                return fail(QStringLiteral("unexpected \"%1\"").arg(args[i]));
            const auto &[name, value] = *opt;
            if (name == QLatin1String("page") || name == QLatin1String("usage")) {
                auto number = parseHex(value, 0xFFFF);
                if (!number)
                    return fail(QStringLiteral("bad %1 \"%2\"").arg(name, value));
                (name == QLatin1String("page") ? c.page : c.usage) = int(*number);
                hasPage = hasPage || name == QLatin1String("page");
            } else if (name == QLatin1String("pairs")) {
                hasPairs = true;
                // A repeated pairs= replaces the earlier list rather than adding to it.
                c.pairs.clear();
                // For example, pairs=D:2,1:6 gives (0xD, 2) and (1, 6). "pairs=" alone splits into
                // one empty part, which fails.
                for (const QString &pair : value.split(QLatin1Char(','))) {
                    const QStringList parts = pair.split(QLatin1Char(':'));
                    auto page = parts.size() == 2 ? parseHex(parts[0], 0xFFFF) : std::nullopt;
                    auto usage = parts.size() == 2 ? parseHex(parts[1], 0xFFFF) : std::nullopt;
                    if (!page || !usage)
                        return fail(QStringLiteral("bad usage pair \"%1\"").arg(pair));
                    c.pairs.append(UsagePair { int(*page), int(*usage) });
                }
            } else if (name == QLatin1String("product")) {
                c.product = value;
            } else {
                return fail(QStringLiteral("unknown connect option \"%1\"").arg(name));
            }
        }
        if (!hasPage)
            return fail(QStringLiteral("page=HEX missing"));
        // The default pair is built after the loop, so usage= counts even when it comes after
        // page=.
        if (!hasPairs)
            c.pairs = { UsagePair { c.page, c.usage } };
        return true;
    }

    Lexer m_lexer;
    Command m_command;
    QString m_error;
};

} // namespace

ParsedLine parseLine(const QString &text, int lineNumber)
{
    QString error;
    const auto code = withoutComment(text, &error);
    if (!code)
        return ParsedLine { std::nullopt, error };
    // A new parser for each line means no state carries over from one line to the next.
    return CommandParser(*code, lineNumber).parse();
}

} // namespace driverapp
