#pragma once

#include <cerrno>
#include <map>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTest>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/linux/hidsyscalls.h"

// System calls over socket pairs: every opened node is one end of a
// SOCK_SEQPACKET pair, so a report written to the other end is read back as
// one report, as from hidraw. Errors are injected per path.
class FakeCalls : public platform::native::HidSysCalls
{
public:
    struct Sent
    {
        QString path;
        bool feature;
        QByteArray bytes;
    };

    std::map<QString, int> openErrors; // path -> errno
    std::map<QString, int> grabErrors; // event node -> errno
    int writeError = 0;
    int readError = 0; // answered by every read once set: the node is gone
    QByteArray nodeDescriptor; // what the node answers when asked for its descriptor

    std::map<int, QString> open_; // our fd -> path
    std::map<QString, int> peers; // path -> the test's end
    QStringList grabbed;
    std::vector<Sent> sent;

    ~FakeCalls() override
    {
        for (const auto &[path, fd] : peers)
            ::close(fd);
        for (const auto &[fd, path] : open_)
            ::close(fd);
    }

    int open(const char *path, int) override
    {
        const QString name = QString::fromLocal8Bit(path);
        if (auto it = openErrors.find(name); it != openErrors.end())
            return -it->second;
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0)
            return -errno;
        open_[pair[0]] = name;
        if (auto old = peers.find(name); old != peers.end())
            ::close(old->second);
        peers[name] = pair[1];
        return pair[0];
    }
    int close(int fd) override
    {
        open_.erase(fd);
        return ::close(fd) == 0 ? 0 : -errno;
    }
    ssize_t read(int fd, void *buffer, size_t length) override
    {
        if (readError)
            return -readError;
        const ssize_t result = ::read(fd, buffer, length);
        return result < 0 ? -errno : result;
    }
    ssize_t write(int fd, const void *buffer, size_t length) override
    {
        if (writeError)
            return -writeError;
        sent.push_back(
            { open_[fd], false, QByteArray(static_cast<const char *>(buffer), qsizetype(length)) });
        return ssize_t(length);
    }
    int grab(int fd) override
    {
        const QString path = open_[fd];
        if (auto it = grabErrors.find(path); it != grabErrors.end())
            return -it->second;
        grabbed.append(path);
        return 0;
    }
    int reportDescriptor(int, std::vector<std::uint8_t> *descriptor) override
    {
        if (nodeDescriptor.isEmpty())
            return -EINVAL;
        descriptor->assign(nodeDescriptor.begin(), nodeDescriptor.end());
        return 0;
    }
    int sendFeature(int fd, const std::uint8_t *report, size_t length) override
    {
        sent.push_back(
            { open_[fd], true, QByteArray(reinterpret_cast<const char *>(report), qsizetype(length)) });
        return 0;
    }

    QStringList openPaths() const
    {
        QStringList paths;
        for (const auto &[fd, path] : open_)
            paths.append(path);
        paths.sort();
        return paths;
    }
    void sendReport(const QString &path, const QByteArray &bytes) const
    {
        QVERIFY(::write(peers.at(path), bytes.constData(), size_t(bytes.size())) == bytes.size());
    }
};
