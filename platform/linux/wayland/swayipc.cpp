/*
 * Sends one command to sway over its IPC Unix socket and returns the JSON array it answers, all
 * under one deadline. runCommand connects a non-blocking socket, writes header and payload through
 * writeAll, then reads the fixed header and the payload through readExactly. Both wait in ready
 * against the same QDeadlineTimer, so the whole exchange is bounded by kAnswerTimeoutMs. exactly
 * quotes a string as an anchored criteria value.
 */
#include "swayipc.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

namespace platform::native::swayipc {

namespace {

constexpr char kMagic[] = "i3-ipc";
// sizeof counts the terminating NUL, so the magic is 6 bytes and the header 14.
constexpr qsizetype kMagicBytes = sizeof kMagic - 1;
// Magic, then payload length and message type, each 32 bits in the host's order.
constexpr qsizetype kHeaderBytes = kMagicBytes + 8;
constexpr quint32 kRunCommand = 0;
constexpr int kAnswerTimeoutMs = 1000;
// A command's reply is a few objects; more is not sway.
constexpr quint32 kMaxReplyBytes = 1 << 20;

// Waits for the socket to be ready for events, at most until the deadline.
bool ready(int fd, short events, const QDeadlineTimer &deadline)
{
    // Once the deadline passes, remainingTime() is 0 and poll returns at once. An EINTR retry
    // recomputes the time left. The result is false on timeout, on a poll error, or when only
    // other events such as POLLHUP came back.
    pollfd one { fd, events, 0 };
    int got = 0;
    do {
        got = ::poll(&one, 1, int(deadline.remainingTime()));
    } while (got < 0 && errno == EINTR);
    return got > 0 && (one.revents & events);
}

bool writeAll(int fd, const QByteArray &bytes, const QDeadlineTimer &deadline)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (!ready(fd, POLLOUT, deadline))
            return false;
        // MSG_NOSIGNAL makes a closed peer give an error instead of raising SIGPIPE. EINTR and
        // EAGAIN loop back to ready.
        const ssize_t wrote = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (wrote < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        done += wrote > 0 ? wrote : 0;
    }
    return true;
}

bool readExactly(int fd, char *into, qsizetype count, const QDeadlineTimer &deadline)
{
    qsizetype done = 0;
    while (done < count) {
        if (!ready(fd, POLLIN, deadline))
            return false;
        const ssize_t got = ::recv(fd, into + done, size_t(count - done), 0);
        // A return of 0 means sway closed the socket before count bytes arrived.
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
            return false;
        done += got > 0 ? got : 0;
    }
    return true;
}

} // namespace

// Empty when SWAYSOCK is unset, which runCommand then rejects.
QString socketPath()
{
    return qEnvironmentVariable("SWAYSOCK");
}

std::optional<QJsonArray> runCommand(const QString &socketPath, const QString &command, QString *why)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The path must leave room for a NUL in sun_path. The zero-initialised address supplies that
    // terminator after the memcpy.
    if (path.isEmpty() || path.size() >= qsizetype(sizeof address.sun_path) || fd < 0) {
        if (fd >= 0)
            ::close(fd);
        *why = QStringLiteral("no sway command socket");
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    // A local socket connects at once or not at all.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        *why = QStringLiteral("sway does not answer on %1").arg(socketPath);
        return std::nullopt;
    }
    const QByteArray payload = command.toUtf8();
    QByteArray message(kMagic, kMagicBytes);
    // Both header words go out in host byte order: the payload length, then the command type.
    const quint32 header[2] = { quint32(payload.size()), kRunCommand };
    message.append(reinterpret_cast<const char *>(header), sizeof header);
    message.append(payload);
    char head[kHeaderBytes];
    quint32 length = 0;
    if (!writeAll(fd, message, deadline) || !readExactly(fd, head, kHeaderBytes, deadline)
        || std::memcmp(head, kMagic, kMagicBytes) != 0) {
        ::close(fd);
        *why = QStringLiteral("sway did not answer");
        return std::nullopt;
    }
    std::memcpy(&length, head + kMagicBytes, sizeof length);
    QByteArray reply;
    // The comma expression resizes the buffer only once length is within the limit, then reads
    // exactly that many bytes. The socket is closed on every path from here on.
    const bool read = length <= kMaxReplyBytes
        && (reply.resize(qsizetype(length)), readExactly(fd, reply.data(), qsizetype(length), deadline));
    ::close(fd);
    if (!read) {
        *why = QStringLiteral("sway's reply does not read");
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    // A command's reply is a JSON array with one result per command, so anything else counts as
    // unreadable.
    if (!document.isArray()) {
        *why = QStringLiteral("sway's reply does not read");
        return std::nullopt;
    }
    return document.array();
}

// Example: Foo.Bar becomes "^Foo\.Bar$", with the quotes included in the returned text.
QString exactly(const QString &text)
{
    // Criteria values are regular expressions in double quotes; the escape
    // puts a backslash before every character but letters and digits, the
    // quote included.
    return QStringLiteral("\"^%1$\"").arg(QRegularExpression::escape(text));
}

} // namespace platform::native::swayipc
