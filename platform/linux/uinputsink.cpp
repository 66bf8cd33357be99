/*
 * Backs the UinputSink interface in two ways. LibevdevUinputSink builds a libevdev template from a
 * DeviceDescription, opens the uinput node itself and creates one uinput device per VirtualDevice.
 * It keeps each device in a map whose deleter destroys the device and closes its descriptor, and
 * it turns failures into a readable reason built from errno and the node's permissions.
 * MemoryUinputSink keeps only the descriptions and appends each record to a byte buffer as an
 * input_event. In both, create replaces a device of the same kind and write ignores records of
 * devices that do not exist.
 */
#include "uinputsink.h"

#include <cerrno>
#include <cstring>

#include <QFile>

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/linuxlog.h"

namespace platform::native {

namespace {

// The node's type, mode, owner and group as `ls -l` shows them
// ("crw------- root root"): what the user compares with the udev rule's
// grant. Empty when the node cannot be looked at.
QString nodeAccess(const QByteArray &path)
{
    struct stat st = {};
    if (::stat(path.constData(), &st) != 0)
        return QString();
    QString text;
    text += S_ISCHR(st.st_mode) ? u'c' : S_ISFIFO(st.st_mode) ? u'p' : S_ISDIR(st.st_mode) ? u'd' : u'-';
    const char *letters = "rwxrwxrwx";
    // 0400 >> bit walks the owner, group and other read/write/execute bits in order, so mode 0660
    // gives "rw-rw----".
    for (int bit = 0; bit < 9; ++bit)
        text += (st.st_mode & (0400 >> bit)) ? QLatin1Char(letters[bit]) : QLatin1Char('-');
    auto name = [](const char *known, unsigned id) {
        // An id without a passwd or group entry is shown as its number.
        return known ? QString::fromLocal8Bit(known) : QString::number(id);
    };
    // getpwuid/getgrgid: the main thread is the only one that makes devices.
    const passwd *owner = ::getpwuid(st.st_uid);
    const group *grp = ::getgrgid(st.st_gid);
    return QStringLiteral("%1 %2 %3")
        .arg(text, name(owner ? owner->pw_name : nullptr, st.st_uid),
            name(grp ? grp->gr_name : nullptr, st.st_gid));
}

QString reasonFor(const QByteArray &path, int error)
{
    const QString node = QString::fromLocal8Bit(path);
    const QString text = QString::fromLocal8Bit(std::strerror(error));
    const QString access = nodeAccess(path);
    // The errno picks the hint: a missing node or device points to the kernel module, and a
    // refused open points to permissions, with the node's listing.
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return QStringLiteral("cannot open %1: %2 (the uinput kernel module is not loaded)").arg(node, text);
    case EACCES:
    case EPERM:
        return QStringLiteral("cannot open %1: %2 (%3; the udev rule grants it to the user at the seat)")
            .arg(node, text, access);
    default:
        return QStringLiteral("cannot create a virtual input device on %1: %2%3")
            .arg(node, text, access.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(access));
    }
}

} // namespace

void LibevdevUinputSink::Free::operator()(libevdev_uinput *device) const
{
    // The descriptor is ours: libevdev leaves it open.
    const int fd = libevdev_uinput_get_fd(device);
    libevdev_uinput_destroy(device);
    ::close(fd);
}

LibevdevUinputSink::LibevdevUinputSink(QString path)
    : m_path(std::move(path))
{ }

LibevdevUinputSink::~LibevdevUinputSink() = default;

bool LibevdevUinputSink::create(VirtualDevice device, const DeviceDescription &description, QString *why)
{
    // Dropping an existing device of this kind first makes create a re-creation.
    destroy(device);
    const QByteArray path = QFile::encodeName(m_path);
    libevdev *dev = libevdev_new();
    if (!dev) {
        if (why)
            *why = reasonFor(path, ENOMEM);
        return false;
    }
    const QByteArray name = description.name.toUtf8();
    libevdev_set_name(dev, name.constData());
    libevdev_set_id_bustype(dev, BUS_VIRTUAL);
    libevdev_set_id_vendor(dev, description.vendor);
    libevdev_set_id_product(dev, description.product);
    libevdev_set_id_version(dev, 1);
    for (const auto &[type, code] : description.codes)
        libevdev_enable_event_code(dev, type, code, nullptr);
    for (const AbsAxis &axis : description.axes) {
        // Zero-initialised, so fuzz, flat and the value start at 0; only the range and resolution
        // come from the description.
        input_absinfo info {};
        info.minimum = axis.minimum;
        info.maximum = axis.maximum;
        info.resolution = axis.resolution;
        libevdev_enable_event_code(dev, EV_ABS, axis.code, &info);
    }
    for (const quint16 property : description.properties)
        libevdev_enable_property(dev, property);

    // Opened here rather than by libevdev, so that the node can be another.
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        libevdev_free(dev);
        if (why)
            *why = reasonFor(path, error);
        return false;
    }
    libevdev_uinput *uinput = nullptr;
    const int rc = libevdev_uinput_create_from_device(dev, fd, &uinput);
    // The template is freed on both outcomes; on failure the descriptor is still ours to close.
    libevdev_free(dev);
    if (rc < 0) {
        ::close(fd);
        if (why)
            *why = reasonFor(path, -rc);
        return false;
    }
    // The map now owns the device and, through Free, its descriptor.
    m_devices[device].reset(uinput);
    m_names[device] = description.name;
    return true;
}

void LibevdevUinputSink::destroy(VirtualDevice device)
{
    m_devices.erase(device);
}

bool LibevdevUinputSink::exists(VirtualDevice device) const
{
    return m_devices.count(device) != 0;
}

void LibevdevUinputSink::write(const InputRecord &record)
{
    const auto it = m_devices.find(record.device);
    if (it == m_devices.end())
        return;
    const int rc = libevdev_uinput_write_event(it->second.get(), record.type, record.code, record.value);
    // A device that stops taking events fails every write; say it once.
    if (rc < 0 && !m_writeFailed) {
        m_writeFailed = true;
        qCWarning(lcLinux).noquote() << QStringLiteral("cannot write to %1: %2")
                                            .arg(m_names.value(record.device),
                                                QString::fromLocal8Bit(std::strerror(-rc)));
    }
}

QString LibevdevUinputSink::devnode(VirtualDevice device) const
{
    const auto it = m_devices.find(device);
    if (it == m_devices.end())
        return QString();
    const char *node = libevdev_uinput_get_devnode(it->second.get());
    return node ? QString::fromLocal8Bit(node) : QString();
}

bool MemoryUinputSink::create(VirtualDevice device, const DeviceDescription &description, QString *)
{
    // Always succeeds and leaves why untouched; re-creating a device overwrites its stored
    // description.
    m_devices[device] = description;
    return true;
}

void MemoryUinputSink::destroy(VirtualDevice device)
{
    m_devices.erase(device);
}

bool MemoryUinputSink::exists(VirtualDevice device) const
{
    return m_devices.count(device) != 0;
}

void MemoryUinputSink::write(const InputRecord &record)
{
    if (!exists(record.device))
        return;
    input_event event {};
    event.type = record.type;
    event.code = record.code;
    event.value = record.value;
    // The event's time stays zero, so the bytes depend only on the type, code and value.
    m_bytes.append(reinterpret_cast<const char *>(&event), sizeof event);
}

} // namespace platform::native
