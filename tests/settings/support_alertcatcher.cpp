/*
 * A 5 ms timer looks at the active modal widget; when it is a visible OVAlert, it records the
 * alert and then clicks Cancel or OK, which closes it so the next tick finds nothing to record.
 */
#include "support_alertcatcher.h"

#include <QApplication>
#include <QPushButton>

#include "settings/modalruns.h"
#include "settings/ovalert.h"

AlertCatcher::AlertCatcher()
{
    // Runs only inside the alert's own modal loop.
    m_poll.setInterval(5);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        auto *alert = qobject_cast<settings::OVAlert *>(QApplication::activeModalWidget());
        if (!alert || !alert->isVisible())
            return;
        // Only the first alert is rendered.
        if (!renderTo.isEmpty() && seen.isEmpty())
            alert->grab().save(renderTo);
        const bool question = alert->cancelButton() != nullptr;
        seen.append(Seen { alert->titleText(), alert->informativeText(),
            alert->modalRuns() ? alert->modalRuns()->depth() : 0, question });
        if (question && answerCancel)
            alert->cancelButton()->click();
        else
            alert->okButton()->click();
    });
    m_poll.start();
}
