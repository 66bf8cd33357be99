#pragma once

// A shown window of its own with one shortcut recorder in the editors'
// setting (style 1, a key alone may be recorded, the cancel keys cancel),
// on the X server's keyboard layout, for the tests that type into it on a
// live X server.

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "keyactions/ovkeycodetransformer.h"
#include "keyactions/ovshortcuteditor.h"
#include "platform/linux/xkbkeyboard.h"
#include "platform/sim/simdesktop.h"
#include "platform/sim/simrecorders.h"
#include "platform/sim/simrunloop.h"
#include "platform/stringtable.h"

struct RecorderWindow
{
    RecorderWindow()
        : transformer(keyboard, english)
    {
        auto *layout = new QVBoxLayout(&window);
        recorder = new keyactions::OVShortcutEditor(transformer, runLoop, defaults, alerts, &window);
        recorder->setStyle(1);
        recorder->setAllowsKeyOnly(true, false);
        layout->addWidget(recorder);
    }

    // The window in front with the focus in the recorder, as a click on it
    // leaves them.
    bool show()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        window.activateWindow();
        if (!QTest::qWaitFor([this] { return window.isActiveWindow(); }))
            return false;
        recorder->setFocus();
        return true;
    }

    platform::native::XkbKeyboard keyboard;
    const platform::StringTable english { { QStringLiteral("en") } };
    const keyactions::OVKeyCodeTransformer transformer;
    platform::sim::SimRunLoop runLoop;
    platform::sim::MemoryUserDefaults defaults;
    platform::sim::ScriptedAlerts alerts;
    QWidget window;
    keyactions::OVShortcutEditor *recorder = nullptr;
};
