#pragma once

#include <memory>

#include "platform/linux/wayland/outputsource.h"

namespace platform::native {

// The outputs of KDE's compositor through its output devices
// (kde_output_device_v2: name, EDID, mode, place, scale and transform) and
// its output management (kde_output_management_v2), which takes a turn in
// one configuration together with the other outputs' new places.
class KdeOutputManagement : public OutputSource
{
public:
    // Null, with the reason in *why, when no compositor answers or it offers
    // no KDE output management.
    static std::unique_ptr<KdeOutputManagement> connect(QString *why);
    ~KdeOutputManagement() override;

    QList<DisplayOutput> outputs() const override;
    bool setRotation(const QString &connector, int degrees, QString *why) override;
    void onChanged(std::function<void()> callback) override;

private:
    struct State;
    explicit KdeOutputManagement(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace platform::native
