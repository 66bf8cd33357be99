/*
 * Posts one queued call of every observer, however many changes arrive before it runs.
 */
#include "outputsource.h"

#include <QMetaObject>

namespace platform::native {

void OutputObservers::notifyLater()
{
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(&m_context, [this] {
        m_queued = false;
        // The copy keeps the loop valid if a callback adds an observer.
        const auto observers = m_callbacks;
        for (const auto &callback : observers)
            callback();
    }, Qt::QueuedConnection);
}

} // namespace platform::native
