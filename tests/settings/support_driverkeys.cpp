#include "support_driverkeys.h"

#include <QJsonObject>

namespace {

constexpr qint64 kCommand = 0x100000;

// Presses the driver may still read before it learns of a change: a change
// reaches it within milliseconds, the presses come every half second, and a
// loaded machine running the sanitizers lags far behind that.
constexpr int kPressesInFlight = 10;

} // namespace

int nextKeyDown(JsonProcess &driver, int from, int *key)
{
    const int at = driver.waitFor(
        [](const QJsonObject &l) {
            const QJsonObject post = l.value(QStringLiteral("post")).toObject();
            return post.contains(QStringLiteral("key")) && post.value(QStringLiteral("down")).toBool()
                && post.value(QStringLiteral("flags")).toInteger() == kCommand;
        },
        from, 40000);
    *key = at < 0
        ? -1
        : driver.lines.at(at).value(QStringLiteral("post")).toObject().value(QStringLiteral("key")).toInt();
    return at;
}

int switchesTo(JsonProcess &driver, int from, int key)
{
    int posted = -1;
    int at = from - 1;
    for (int press = 0; posted != key; ++press) {
        at = nextKeyDown(driver, at + 1, &posted);
        if (at < 0 || press > kPressesInFlight)
            return -1;
    }
    for (int i = 0; i < 2; ++i) {
        at = nextKeyDown(driver, at + 1, &posted);
        if (at < 0 || posted != key)
            return -1;
    }
    return at;
}
