/*
 * Binds one settings page to one device key and reaches that device's configuration only through
 * the page delegate. A single disconnected flag gates every path: once set, reads return null,
 * writes are refused, and no new timers or observers are registered. Timers and notification
 * observers are registered with this object as owner, so a disconnect or destruction removes them
 * all in one call each. Typed readers wrap queryCFG. Writers go through updateCFG and then
 * announceChange, which lets other pages reload.
 */
#include "settings/devicepagectrl.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QSignalBlocker>

#include "controls/kitstyle.h"
#include "controls/orvanepopupbutton.h"
#include "platform/notificationcenter.h"
#include "platform/platform.h"
#include "platform/runloop.h"
#include "platform/strings.h"
#include "settings/modalruns.h"
#include "settings/pagedelegate.h"
#include "store/ovpublicdefine.h"
#include "store/plistvalue.h"

namespace settings {

// The context's modal-run counter may be null; isModalRunActive treats that as no modal run.
DevicePageCtrl::DevicePageCtrl(const QString &nibName, const PageContext &context, QObject *parent)
    : PageViewCtrl(nibName, parent)
    , m_platform(context.platform)
    , m_delegate(context.delegate)
    , m_devKey(context.devKey)
    , m_modalRuns(context.modalRuns)
{
    // Every other method dereferences these two without checking.
    Q_ASSERT(m_platform && m_delegate);
}

DevicePageCtrl::~DevicePageCtrl()
{
    // Timer and observer callbacks capture this, so they must be removed before the object goes.
    m_platform->runLoop.cancelAll(this);
    m_platform->local.removeObserver(this);
    m_platform->distributed.removeObserver(this);
}

QString DevicePageCtrl::text(const QString &key) const
{
    return m_platform->strings.text(key);
}

bool DevicePageCtrl::isDeviceShown() const
{
    // Writes are allowed only while the device is connected and is the delegate's current device.
    return !m_disconnected && !m_devKey.isEmpty() && m_delegate->cursorKey() == m_devKey;
}

void DevicePageCtrl::deviceDidDisconnect()
{
    // The flag is never cleared, so a disconnected page stays inert until it is destroyed.
    m_disconnected = true;
    m_platform->runLoop.cancelAll(this);
    m_platform->local.removeObserver(this);
    m_platform->distributed.removeObserver(this);
}

QVariant DevicePageCtrl::queryCFG(const QString &category, const QString &key) const
{
    if (m_disconnected)
        return QVariant();
    return m_delegate->queryConfiguration(m_devKey, category, key);
}

std::optional<quint64> DevicePageCtrl::unsignedCFG(const QString &category, const QString &key) const
{
    return store::unsignedValue(queryCFG(category, key));
}

std::optional<bool> DevicePageCtrl::truthCFG(const QString &category, const QString &key) const
{
    return store::truthValue(queryCFG(category, key));
}

std::optional<double> DevicePageCtrl::realCFG(
    const QString &category, const QString &key, double minValue, double maxValue) const
{
    const std::optional<double> value = store::realValue(queryCFG(category, key));
    // The test is written negated so that NaN, which fails both comparisons, is also rejected. For
    // example, 1.5 with a range of 0 to 1 gives nullopt.
    if (!value || !(*value >= minValue && *value <= maxValue))
        return std::nullopt;
    return value;
}

std::optional<QVariantMap> DevicePageCtrl::dictionaryCFG(const QString &category, const QString &key) const
{
    return store::dictionaryValue(queryCFG(category, key));
}

bool DevicePageCtrl::updateCFG(const QString &category, const QString &key, const QVariant &value)
{
    // The false result lets callers such as chooseDegree skip the change notice.
    if (!isDeviceShown())
        return false;
    m_delegate->updateConfiguration(m_devKey, category, key, value);
    return true;
}

void DevicePageCtrl::showDegree(const DegreeButtons &buttons, bool enabled)
{
    // A missing degree reads as 0, which checks the first button. With three buttons, degree 2
    // checks the third, and degree 5 checks none.
    const quint64 degree = unsignedCFG(store::OVCFGPenKey, store::OVCFGDegree).value_or(0);
    for (size_t i = 0; i < buttons.size(); ++i) {
        // The blocker keeps the programmatic state change from emitting signals back into the
        // page's handlers.
        const QSignalBlocker quiet(buttons[i]);
        buttons[i]->setChecked(degree == i);
        buttons[i]->setEnabled(enabled);
    }
}

void DevicePageCtrl::chooseDegree(const DegreeButtons &buttons, QAbstractButton *sender)
{
    const auto found = std::find(buttons.begin(), buttons.end(), sender);
    // A sender that is not one of the buttons changes nothing.
    if (found == buttons.end())
        return;
    for (QAbstractButton *button : buttons) {
        const QSignalBlocker quiet(button);
        button->setChecked(button == sender);
    }
    // The stored degree is the sender's index: the third button stores 2. The notice is posted
    // only when the write was accepted.
    if (updateCFG(store::OVCFGPenKey, store::OVCFGDegree, qint64(found - buttons.begin())))
        announceChange(store::OVCFGDegree);
}

void DevicePageCtrl::announceChange(const QString &key)
{
    // The user info maps the device key to the list of changed keys. observeReloadAndHide listens
    // for this name, so pages of this device reload, this one included.
    if (!m_disconnected)
        m_platform->local.post(store::OVCFGNotification, QString(), { { m_devKey, QVariantList { key } } });
}

void DevicePageCtrl::after(double seconds, std::function<void()> fn)
{
    if (m_disconnected)
        return;
    m_platform->runLoop.after(seconds, this, [this, fn = std::move(fn)] {
        // The flag is checked again when the callback runs, so a disconnect in between skips fn.
        if (!m_disconnected)
            fn();
    });
}

void DevicePageCtrl::repeat(double seconds, std::function<void()> fn)
{
    if (m_disconnected)
        return;
    m_platform->runLoop.repeat(seconds, this, [this, fn = std::move(fn)] {
        if (!m_disconnected)
            fn();
    });
}

bool DevicePageCtrl::isModalRunActive() const
{
    return m_modalRuns && m_modalRuns->depth() > 0;
}

void DevicePageCtrl::observeLocal(
    const QString &name, std::function<void(const platform::Notification &)> handler)
{
    if (!m_disconnected)
        m_platform->local.observe(name, this, std::move(handler));
}

void DevicePageCtrl::observeDistributed(
    const QString &name, std::function<void(const platform::Notification &)> handler)
{
    if (!m_disconnected)
        m_platform->distributed.observe(name, this, std::move(handler));
}

void DevicePageCtrl::observeReloadAndHide(std::function<void()> reload, std::function<void()> hide)
{
    // Hide is observed on both the local and the distributed center, so a notice on either one
    // reaches it.
    observeLocal(store::OVCFGNotification, [reload](const platform::Notification &) { reload(); });
    const auto onHide = [hide](const platform::Notification &) { hide(); };
    observeLocal(store::OVUI_DeviceDisconnect_Hide_Noti, onHide);
    observeDistributed(store::OVUI_DeviceDisconnect_Hide_Noti, onHide);
}

bool DevicePageCtrl::runModal(const std::function<void()> &run)
{
    {
        // The scope counts the run only while run() executes, so isModalRunActive is true during
        // it.
        ModalRuns::Scope scope(m_modalRuns);
        run();
    }
    // False tells the caller the device went away during the modal run, so the caller should not
    // act on it.
    return !m_disconnected;
}

QLabel *DevicePageCtrl::labelFor(QWidget *control, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(control);
    controls::dimWithControl(label, control);
    control->setAccessibleName(text);
    return label;
}

void DevicePageCtrl::setCustomItem(
    controls::OrvanePopUpButton *popup, int row, const std::optional<QString> &title)
{
    // The pop-up's view is assumed to be a list view. With no title, the row is hidden and keeps
    // its old text.
    auto *list = static_cast<QListView *>(popup->view());
    if (title)
        popup->setItemText(row, *title);
    list->setRowHidden(row, !title);
}

} // namespace settings
