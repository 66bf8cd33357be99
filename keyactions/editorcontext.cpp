/*
 * Implements the EditorContext helpers by forwarding to the platform. Texts come from its string
 * table. The disconnect notice is observed on both its local and distributed centres under one
 * owner, so removeObservers(owner) drops both. Alerts go to the application's own callback when
 * set, else to the platform's alert. endChildDialogs closes the visible dialogs under a window,
 * deepest first.
 */
#include "keyactions/editorcontext.h"

#include <algorithm>

#include <QDialog>
#include <QStringList>

#include "keyactions/appchooser.h"
#include "keyactions/appentry.h"
#include "platform/alerts.h"
#include "platform/notificationcenter.h"
#include "platform/platform.h"
#include "platform/strings.h"
#include "platform/userdefaults.h"
#include "store/ovpublicdefine.h"

namespace keyactions {

namespace {
// The title line of the application's alert.
constexpr QLatin1String OVS_AL_TT("OVS_AL_TT");

// Counts parent steps from widget up to top. A dialog parented to top gives 1, and an alert
// parented to that dialog gives 2. If top is no ancestor, the walk runs to the root.
int depthBelow(const QWidget *widget, const QWidget *top)
{
    int depth = 0;
    for (const QObject *o = widget; o && o != top; o = o->parent())
        ++depth;
    return depth;
}
} // namespace

QString EditorContext::text(const QString &key) const
{
    return platform->strings.text(key);
}

void EditorContext::showAlert(QWidget *window, const QString &textKey) const
{
    showAlert(window, textKey, {});
}

void EditorContext::observeDisconnectHide(const void *owner, std::function<void()> handler) const
{
    // The notification itself is dropped because the handler takes no arguments.
    const auto run = [handler](const platform::Notification &) { handler(); };
    platform->local.observe(store::OVUI_DeviceDisconnect_Hide_Noti, owner, run);
    platform->distributed.observe(store::OVUI_DeviceDisconnect_Hide_Noti, owner, run);
}

void EditorContext::removeObservers(const void *owner) const
{
    platform->local.removeObserver(owner);
    platform->distributed.removeObserver(owner);
}

std::optional<AppEntry> EditorContext::chooseApplication(QWidget *window, const QString &title) const
{
    AppChooser chooser(*this, title, window);
    return chooser.runModal();
}

void EditorContext::showAlert(QWidget *window, const QString &textKey, const QStringList &arguments) const
{
    // In one pass: a name that holds a placeholder of its own stays as it is.
    const QString informative = platform::formatText(text(textKey), arguments);
    // The application's alert takes precedence; the platform alert, titled OVS_AL_TT with a single
    // OK button, is only the fallback.
    if (alert) {
        alert(window, informative);
        return;
    }
    platform->alerts.run(text(OVS_AL_TT), informative, { QStringLiteral("OK") });
}

void endChildDialogs(QWidget *window)
{
    if (!window)
        return;
    QList<QDialog *> open;
    for (QDialog *dialog : window->findChildren<QDialog *>()) {
        if (dialog->isVisible())
            open.append(dialog);
    }
    // Deepest first, so an editor's alert ends before the editor. The stable sort keeps
    // findChildren's order among dialogs of equal depth.
    std::stable_sort(open.begin(), open.end(), [window](const QDialog *a, const QDialog *b) {
        return depthBelow(a, window) > depthBelow(b, window);
    });
    for (QDialog *dialog : std::as_const(open)) {
        // Checked again because rejecting an earlier dialog may already have closed a later one.
        if (dialog->isVisible())
            dialog->reject();
    }
}

} // namespace keyactions
