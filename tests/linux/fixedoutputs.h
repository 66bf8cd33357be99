/*
 * Stands in for a compositor's output source: it returns the outputs given at construction,
 * refuses every rotation with a fixed reason in *why, and drops change callbacks, so the outputs
 * never change. output() builds one DisplayOutput from a connector, a geometry and a primary flag.
 */
#pragma once

#include <functional>

#include <QList>
#include <QRect>

#include "platform/linux/displayoutput.h"
#include "platform/linux/wayland/outputsource.h"

// Outputs as a compositor's interface would give them.
class FixedOutputs : public platform::native::OutputSource
{
public:
    explicit FixedOutputs(QList<platform::native::DisplayOutput> outputs)
        : m_outputs(std::move(outputs))
    { }
    QList<platform::native::DisplayOutput> outputs() const override { return m_outputs; }
    bool setRotation(const QString &, int, QString *why) override
    {
        *why = QStringLiteral("the compositor refused");
        return false;
    }
    void onChanged(std::function<void()>) override { }

private:
    QList<platform::native::DisplayOutput> m_outputs;
};

inline platform::native::DisplayOutput output(const QString &connector, QRect geometry, bool primary = false)
{
    platform::native::DisplayOutput one;
    one.connector = connector;
    one.geometry = geometry;
    one.primary = primary;
    return one;
}
