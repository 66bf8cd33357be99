/*
 * Starts a private Xvfb and a session D-Bus daemon, builds an environment aimed at them and at
 * folders in m_dir, and launches the driver and settings programs under it. The settings window is
 * driven from outside by a Python AT-SPI script through operate(), whose reply starting with "ok"
 * means success; the multi-step helpers stop at the first other reply. start() must succeed before
 * anything uses m_env.
 */
#include "support_desktopsession.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QStandardPaths>

#include "platform/plist.h"
#include "platform/stringtable.h"
#include "support_jsonprocess.h"

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kOperate = QStringLiteral(OV_FIXTURES "/../settings/atspi_operate.py");

QString text(const char *key)
{
    // Built once, in the same language that start() sets for the programs, so the labels looked up
    // here match what the settings window shows.
    static const platform::StringTable strings({ QStringLiteral("en") });
    return strings.text(QLatin1String(key));
}

} // namespace

DesktopSession::~DesktopSession()
{
    // The bus is stopped before the X server, the reverse of the order in which start() began
    // them.
    stopDaemon(m_bus);
    stopDaemon(m_xvfb);
}

QString DesktopSession::missing()
{
    // Returns the message for the first missing prerequisite, or an empty string when everything
    // needed is present.
    for (const QString &program : { QStringLiteral("Xvfb"), QStringLiteral("dbus-daemon") }) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            return program + QStringLiteral(" is not installed (scripts/install-deps installs it)");
    }
    if (QProcess::execute(kPython, { QStringLiteral("-c"), QStringLiteral("import pyatspi") }) != 0)
        return QStringLiteral("python3-pyatspi is not installed (scripts/install-deps installs it)");
    if (!QFile::exists(kOperate))
        return QStringLiteral("cannot find ") + kOperate;
    return QString();
}

bool DesktopSession::start(const QString &screen)
{
    // With -displayfd 1, Xvfb picks a free display and writes its number to standard output; an
    // empty result means it did not start.
    const QString display = startDaemon(m_xvfb, QStringLiteral("Xvfb"),
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            screen + QStringLiteral("x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
    if (display.isEmpty())
        return false;

    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display);
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    // The accessibility bus puts its socket here, not in the user's folders.
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    if (!QDir().mkpath(runtime))
        return false;
    // Owner-only access, as the XDG base directory rules ask of a runtime directory.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    m_env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    m_env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Removed so clients find the accessibility bus through the new session bus instead of one
    // inherited from the calling desktop.
    m_env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    // The two programs' own session bus; the accessibility bus is started on
    // it on demand, as in a desktop session, and ends with it.
    m_bus.setProcessEnvironment(m_env);
    // --print-address=1 writes the bus address to standard output, and that address becomes
    // DBUS_SESSION_BUS_ADDRESS.
    const QString address = startDaemon(m_bus, QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
    if (address.isEmpty())
        return false;
    m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    return true;
}

QProcessEnvironment DesktopSession::settingsEnv() const
{
    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // On an X server Qt loads libxkbcommon-x11, which hands strndup() a
    // length past the end of the server's reply (the name inside it ends
    // earlier): strict string checks would stop on that line of the library.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    // Appends to any options already set, so "detect_leaks=0" becomes
    // "detect_leaks=0:strict_string_checks=0".
    env.insert(QStringLiteral("ASAN_OPTIONS"),
        (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("strict_string_checks=0"));
    return env;
}

std::unique_ptr<JsonProcess> DesktopSession::startDriver(const QString &script, const QString &data) const
{
    const QString path = m_dir.filePath(QStringLiteral("devices.ovs"));
    QFile file(path);
    // The script is rewritten to devices.ovs on each call; a failed open or a short write gives no
    // driver.
    if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) != script.toUtf8().size())
        return nullptr;
    file.close();
    QProcessEnvironment env = m_env;
    // The driver runs on the offscreen platform rather than on the Xvfb display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    auto driver = std::make_unique<JsonProcess>(QStringLiteral(OV_DRIVER_BINARY),
        QStringList { QStringLiteral("--sim-devices"), path, QStringLiteral("--data"), data }, env);
    return driver->started() ? std::move(driver) : nullptr;
}

std::unique_ptr<JsonProcess> DesktopSession::startSettings(const QProcessEnvironment &env) const
{
    auto app = std::make_unique<JsonProcess>(
        QStringLiteral(OV_SETTING_BINARY), QStringList { QStringLiteral("--report-state") }, env);
    return app->started() ? std::move(app) : nullptr;
}

int DesktopSession::waitForSave(JsonProcess &driver, int from, const QString &data, const QString &name,
    const std::function<bool(const QVariantMap &root)> &holds)
{
    // Waits from line `from` for the driver's report of a write to `name`, then reads that file
    // from `data`; a file that cannot be read or parsed reaches `holds` as an empty map, and the
    // line matches only when `holds` accepts it.
    return driver.waitFor(
        [&](const QJsonObject &l) {
            if (l.value(QStringLiteral("write")).toObject().value(QStringLiteral("name")).toString() != name)
                return false;
            QFile file(QDir(data).filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                return false;
            return holds(platform::plist::parse(file.readAll()).value_or(QVariant()).toMap());
        },
        from);
}

QString DesktopSession::operate(const QString &role, const QString &name, const QStringList &action) const
{
    return operate(QStringLiteral("OrvaneTabletSetting"), role, name, action);
}

QString DesktopSession::operate(
    const QString &app, const QString &role, const QString &name, const QStringList &action) const
{
    QProcess client;
    client.setProcessEnvironment(m_env);
    client.start(kPython, QStringList { kOperate, app, role, name } + action);
    // After a minute the client is killed and reaped, so it does not outlive the test.
    if (!client.waitForFinished(60000)) {
        client.kill();
        client.waitForFinished();
        return QStringLiteral("cannot operate: the client did not finish");
    }
    // Standard output and standard error are joined, so a failure's message reaches the caller,
    // who checks for a leading "ok".
    return QString::fromUtf8(client.readAllStandardOutput()).trimmed()
        + QString::fromUtf8(client.readAllStandardError()).trimmed();
}

QString DesktopSession::chooseHotKey(int entry) const
{
    const QString press = QStringLiteral("press");
    // Opens the tab, then in the combo box presses Down `entry` times and Return, and then presses
    // OK; for example, entry 2 sends press keys Down Down Return.
    QString done = operate(QStringLiteral("page tab"), text("OVS_KC_TH"), { press });
    if (!done.startsWith(QLatin1String("ok")))
        return done;
    QStringList keys { press, QStringLiteral("keys") };
    for (int i = 0; i < entry; ++i)
        keys << QStringLiteral("Down");
    keys << QStringLiteral("Return");
    done = operate(QStringLiteral("combo box"), text("OVS_KC_HL"), keys);
    if (!done.startsWith(QLatin1String("ok")))
        return done;
    return operate(QStringLiteral("push button"), text("OVS_KC_OK"), { press });
}

namespace {

// "press keys C H A R S Return" for operate().
QStringList pressAndType(const QString &typed)
{
    QStringList keys { QStringLiteral("press"), QStringLiteral("keys") };
    for (const QChar c : typed)
        keys << (c == u' ' ? QStringLiteral("space") : QString(c));
    keys << QStringLiteral("Return");
    return keys;
}

} // namespace

QString DesktopSession::addApplication(const QString &path) const
{
    // Add is pressed first; then the Other button is pressed and the path typed.
    const QString done = operate(QStringLiteral("push button"), text("OVS_BK_Add"), { QStringLiteral("press") });
    if (!done.startsWith(QLatin1String("ok")))
        return done;
    return operate(QStringLiteral("push button"), text("OVS_AC_Other"), pressAndType(path));
}

QString DesktopSession::addInstalledApplication(const QString &search) const
{
    // Here the search text is typed right after pressing Add, without the Other button.
    return operate(QStringLiteral("push button"), text("OVS_BK_Add"), pressAndType(search));
}
