/*
 * Sets up the editor test fixture: a simulated platform on its own bus, a key-code transformer
 * over its keyboard and strings, and an editor context pointing at both. Its helpers answer modal
 * dialogs from a zero-delay timer that fires once the modal run has started.
 */
#include "support_editorrun.h"

#include <QDialog>
#include <QTest>
#include <QTimer>

#include "keyactions/appchooser.h"

#include "platform/workspace.h"

EditorFixture::EditorFixture()
    : sim(bus, QLatin1String(platform::kSettingBundleId))
    , transformer(sim.keyboard, sim.strings)
{
    // The context holds pointers into this fixture, so it is valid only while the fixture lives.
    context.platform = &sim.platform();
    context.transformer = &transformer;
}

QString EditorFixture::t(const char *key) const
{
    return sim.strings.text(QLatin1String(key));
}

int EditorFixture::run(QDialog &dialog, const std::function<int()> &runModal, const std::function<void()> &answer)
{
    // Reset so that a previous run cannot leave it set.
    leftOpen = false;
    // The timer fires only once runModal's event loop turns, so answer acts on the shown dialog;
    // reject ends a run the answer left open.
    QTimer::singleShot(0, &dialog, [&] {
        answer();
        if (dialog.isVisible()) {
            leftOpen = true;
            dialog.reject();
        }
    });
    return runModal();
}

void EditorFixture::answerChooser(QWidget *window, const std::optional<QString> &path)
{
    // Queued before the click, so the file panel has its answer when clickOther opens it.
    if (path)
        sim.filePanels.queueAnswer(*path);
    QTimer::singleShot(0, window, [this, window, path] {
        auto *chooser = window->findChild<keyactions::AppChooser *>();
        QVERIFY(chooser && chooser->isVisible());
        if (path)
            chooser->clickOther();
        if (chooser->isVisible())
            chooser->clickCancel();
    });
}
