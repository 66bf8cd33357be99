/*
 * Sets up a simulated platform with one 1920 x 1080 main display, starts the driver's application
 * delegate on it, and records each notice text in notices and each window shown or hidden change,
 * as a name and a flag, in windows. connect plugs in a simulated HID device for a store model, and
 * service and notice reach into the delegate's manager. Each step drains the simulated run loop
 * before it returns, so tests can read the recorded lists straight after the call.
 */
#include "support_noticedriver.h"

#include "driver/ovhudalert.h"
#include "driver/ovmanager.h"
#include "platform/hid.h"

using namespace platform;

NoticeDriver::NoticeDriver()
    : sim(bus, QLatin1String(kDriverBundleId))
    , delegate(sim.platform())
{
    DisplayInfo display;
    display.id = 1;
    display.bounds = QRectF(0, 0, 1920, 1080);
    display.main = true;
    sim.displays.setDisplay(display);
    // The observers append to this object's lists, so they must not outlive it; the third observer
    // is left empty.
    delegate.setWindowObservers({ [this](const QString &text) { notices << text; },
        [this](const QString &name, bool shown) {
            windows.append({ name, shown });
        },
        {} });
    delegate.applicationDidFinishLaunching();
    // Draining here runs the launch work queued on the run loop before the constructor returns, so
    // a test starts from a launched driver.
    sim.runLoop.drain();
}

NoticeDriver::~NoticeDriver()
{
    // The driver ends while the lists its observers fill still exist.
    delegate.applicationWillTerminate();
}

driver::OVHUDAlert &NoticeDriver::notice()
{
    return delegate.manager()->notice();
}

void NoticeDriver::connect(store::Model model)
{
    // Vendor and product IDs come from the model's store row, so the simulated device matches what
    // the driver expects for that model.
    const store::ModelRow &row = store::rowFor(model);
    sim.hid.connect("r",
        QVariantMap { { QLatin1String(kHidVendorID), row.vendorId },
            { QLatin1String(kHidProductID), row.productId }, { QLatin1String(kHidPrimaryUsagePage), 0xFF0A },
            { QLatin1String(kHidPrimaryUsage), 1 } });
    sim.runLoop.drain();
}

driver::OVService *NoticeDriver::service()
{
    driver::OVManager *manager = delegate.manager();
    // Yields null rather than dereferencing when the delegate has no manager.
    return manager ? manager->getCurService() : nullptr;
}

QList<bool> NoticeDriver::windowChanges(const QString &name) const
{
    QList<bool> changes;
    for (const auto &window : windows) {
        if (window.first == name)
            changes << window.second;
    }
    return changes;
}
