/*
 * Records each call it gets so a test can read it back: create either fails with the refusal text
 * or appends the device and description and marks the device live, destroy unmarks it, exists
 * answers from the live set, and write appends each record in order.
 */
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "platform/linux/uinputsink.h"

// Records what the poster writes, per device; creation can be refused (with
// the reason a real sink would give).
class RecordingSink : public platform::native::UinputSink
{
public:
    using VirtualDevice = platform::native::VirtualDevice;

    bool create(
        VirtualDevice device, const platform::native::DeviceDescription &description, QString *why) override
    {
        if (!refusal.isEmpty()) {
            *why = refusal;
            return false;
        }
        // Every successful creation is kept, a repeated device too, while live holds a device
        // once, so creating it twice shows as two entries here but one in live.
        created.emplace_back(device, description);
        live.insert(device);
        return true;
    }
    void destroy(VirtualDevice device) override { live.erase(device); }
    bool exists(VirtualDevice device) const override { return live.count(device) != 0; }
    void write(const platform::native::InputRecord &record) override { written.push_back(record); }

    QString refusal;
    std::vector<std::pair<VirtualDevice, platform::native::DeviceDescription>> created;
    std::set<VirtualDevice> live;
    std::vector<platform::native::InputRecord> written;
};
