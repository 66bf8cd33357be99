// What an alert left open holds while pens stay in range: hidraw devices
// read in turn, one report each per read (as pens sending every 5 ms are
// read), a million reads in all, during one modal run. Prints the time of
// the reads, their rate (items_per_second) and, as counters, what waits
// when the run ends: "held" pieces of work, "heapMiB" of heap in use beyond
// what was in use before the run, and "bytesPerHeld". The figure is glibc's
// count of bytes in use (mallinfo2): run it from a build without sanitizers.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <malloc.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>

#include "platform/hid.h"
#include "platform/linux/hidrawdevice.h"
#include "platform/linux/hidsyscalls.h"
#include "platform/modalruns.h"

namespace {

using platform::native::HidrawDevice;

constexpr int kReads = 1000000;

// Each node answers one pen report per wake-up, then "nothing more now";
// it opens as /dev/null so that its notifier has a descriptor to watch.
class PenCalls : public platform::native::HidSysCalls
{
public:
    ssize_t read(int, void *buffer, size_t length) override
    {
        m_answered = !m_answered;
        if (!m_answered)
            return -EAGAIN;
        static const std::uint8_t report[] = { 0x02, 0xA1, 0x40, 0x2A, 0x00, 0x10, 0x00, 0x10, 0x00, 0x00 };
        const size_t n = std::min(length, sizeof report);
        std::memcpy(buffer, report, n);
        return ssize_t(n);
    }

private:
    bool m_answered = false;
};

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

void heldDuringAnAlert(benchmark::State &state)
{
    const int deviceCount = int(state.range(0));
    PenCalls calls;
    platform::ModalRuns runs;
    std::vector<std::unique_ptr<HidrawDevice>> devices;
    for (int i = 0; i < deviceCount; ++i) {
        platform::native::HidrawNode node;
        node.devNode = QStringLiteral("/dev/null");
        node.vendorId = 0x3A8F;
        node.productId = 0x1104;
        // A Tevra M's report interface: vendor page 0xFF0A, report id 2.
        node.reportDescriptor
            = QByteArray::fromHex("060AFF0901A10185020901150026FF007508950B8102090195079102C0");
        auto device = std::make_unique<HidrawDevice>(node, calls);
        if (device->open(HidrawDevice::Seize::No) != platform::hidresult::Success) {
            state.SkipWithError("cannot open /dev/null");
            return;
        }
        device->setModalRuns(&runs);
        device->setDelivering(true);
        device->registerInputReportCallback([](const platform::InputReport &) {}, 64);
        devices.push_back(std::move(device));
    }
    double held = 0;
    double heapBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const size_t before = heapInUse();
        std::optional<platform::ModalRuns::Scope> alert(std::in_place, &runs);
        state.ResumeTiming();
        for (int n = 0; n < kReads; ++n)
            devices[size_t(n % deviceCount)]->readAvailable();
        state.PauseTiming();
        held = runs.heldBack();
        heapBytes = double(heapInUse() - before);
        // Closing the run hands what waited to the devices' callbacks.
        alert.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kReads);
    state.counters["held"] = held;
    state.counters["heapMiB"] = heapBytes / (1024.0 * 1024.0);
    state.counters["bytesPerHeld"] = held > 0 ? heapBytes / held : 0;
}

} // namespace

// Two pens, as the fault was seen; four fill the per-device bounds up to
// the total; eight pass it.
BENCHMARK(heldDuringAnAlert)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The drop is said once per device and run; the figures say the rest.
    QLoggingCategory::setFilterRules(QStringLiteral("ov.platform.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
