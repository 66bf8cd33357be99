#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QString>
#include <QVariantMap>

#include "platform/linux/wayland/outputsource.h"

namespace platform::native {

// GNOME's compositor describes its monitors and their layout on the session
// bus (org.gnome.Mutter.DisplayConfig, GetCurrentState) and takes a whole new
// layout in one call (ApplyMonitorsConfig). These are the parts of its state
// that the driver uses, as the reply gives them.
struct MutterMonitor
{
    QString connector; // "DP-1", "eDP-1", "Meta-0"
    QString vendor;
    QString product;
    QString serial;
    QString currentModeId; // empty when no mode is current (switched off)
    QSize currentModePixels;
    bool builtin = false;
};

struct MutterLogicalMonitor
{
    QPoint position; // in the layout
    double scale = 1.0;
    quint32 transform = 0;
    bool primary = false;
    QStringList connectors; // the monitors it shows (several when mirrored)
};

struct MutterState
{
    quint32 serial = 0;
    QList<MutterMonitor> monitors;
    QList<MutterLogicalMonitor> logicalMonitors;
    // 1: the layout counts logical pixels (a monitor at scale 2 takes half
    // its mode's width); 2: physical pixels, whatever the scale.
    quint32 layoutMode = 1;
};

// One logical monitor of an ApplyMonitorsConfig call.
struct MutterLogicalMonitorConfig
{
    QPoint position;
    double scale = 1.0;
    quint32 transform = 0;
    bool primary = false;
    // (connector, mode id) of each monitor it shows.
    QList<std::pair<QString, QString>> monitors;
};

// The outputs of a state: one per logical monitor, named by its first
// monitor's connector, sized as the layout mode counts.
QList<DisplayOutput> outputsFromMutterState(const MutterState &state);

// The whole layout again with the logical monitor that shows connector turned
// to degrees and the monitors beside it moved to stay adjacent, as Mutter
// refuses a layout whose monitors overlap or stand apart. nullopt when no
// logical monitor shows that connector or degrees is not a quarter turn.
std::optional<QList<MutterLogicalMonitorConfig>> mutterConfigTurned(
    const MutterState &state, const QString &connector, int degrees);

// Mutter's DisplayConfig on the session bus. Null, with the reason in *why,
// when no one owns its name there or its state does not read.
class MutterDisplayConfig : public OutputSource
{
public:
    static std::unique_ptr<MutterDisplayConfig> connect(QString *why);
    ~MutterDisplayConfig() override;

    QList<DisplayOutput> outputs() const override;
    // ApplyMonitorsConfig with the temporary method: GNOME keeps the turn
    // until the session ends and asks the user nothing.
    bool setRotation(const QString &connector, int degrees, QString *why) override;
    void onChanged(std::function<void()> callback) override;

private:
    class Bus;
    explicit MutterDisplayConfig(std::unique_ptr<Bus> bus);
    std::unique_ptr<Bus> m_bus;
};

} // namespace platform::native
