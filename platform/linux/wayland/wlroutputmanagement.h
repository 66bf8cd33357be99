#pragma once

#include <memory>

#include "platform/linux/wayland/outputsource.h"

namespace platform::native {

class WaylandConnection;

// The outputs of a wlroots compositor (sway and others) through its output
// management interface (zwlr_output_manager_v1): each head's name, mode,
// position, scale and transform. A turn sends one configuration that holds
// every head's whole state, as the interface asks: the others as they are
// (moved to stay beside the turned one), switched-off heads switched off.
class WlrOutputManagement : public OutputSource
{
public:
    // Null, with the reason in *why, when no compositor answers or it offers
    // no output management.
    static std::unique_ptr<WlrOutputManagement> connect(QString *why);
    ~WlrOutputManagement() override;

    QList<DisplayOutput> outputs() const override;
    bool setRotation(const QString &connector, int degrees, QString *why) override;
    void onChanged(std::function<void()> callback) override;

private:
    struct State;
    explicit WlrOutputManagement(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace platform::native
