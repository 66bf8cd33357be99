#include "keyactions/hotkeypresetlist.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "keyactions/shortcutstrings.h"

namespace keyactions {

namespace {

constexpr quint64 kShiftFlag = 0x20000;
constexpr quint64 kControlFlag = 0x40000;
constexpr quint64 kOptionFlag = 0x80000;
constexpr quint64 kCommandFlag = 0x100000;

// An entry's modifiers (mac event flags, as the driver sends them) and the
// key they go with; a modifier without a key is that key alone.
struct Entry
{
    const char *textKey;
    quint64 flags;
    const char16_t *key;
};

// The keys' symbols: the arrows U+2190..U+2193, Page Up and Down U+21DE/F,
// Return U+21A9 shown as text (U+FE0E), Escape U+238B.
constexpr std::array<Entry, kHotKeyPresetCount> kEntries { {
    { "OVHK_Custom", 0, u"" },
    { "OVHK_CloseWindow", kCommandFlag, u"W" },
    { "OVHK_Cut", kCommandFlag, u"X" },
    { "OVHK_Copy", kCommandFlag, u"C" },
    { "OVHK_Paste", kCommandFlag, u"V" },
    { "OVHK_Group", kCommandFlag, u"G" },
    { "OVHK_ZoomOut", kCommandFlag, u"-" },
    { "OVHK_ZoomIn", kCommandFlag, u"+" },
    { "OVHK_Save", kCommandFlag, u"S" },
    { "OVHK_UpArrow", 0, u"\u2191" },
    { "OVHK_DownArrow", 0, u"\u2193" },
    { "OVHK_LeftArrow", 0, u"\u2190" },
    { "OVHK_RightArrow", 0, u"\u2192" },
    { "OVHK_New", kCommandFlag, u"N" },
    { "OVHK_Open", kCommandFlag, u"O" },
    { "OVHK_Print", kCommandFlag, u"P" },
    { "OVHK_Undo", kCommandFlag, u"Z" },
    { "OVHK_Control", kControlFlag, u"" },
    { "OVHK_Shift", kShiftFlag, u"" },
    { "OVHK_Command", kCommandFlag, u"" },
    { "OVHK_Option", kOptionFlag, u"" },
    { "OVHK_Pen", 0, u"P" },
    { "OVHK_Eraser", 0, u"E" },
    { "OVHK_Hand", 0, u"Space" },
    { "OVHK_PageUp", 0, u"\u21DE" },
    { "OVHK_PageDown", 0, u"\u21DF" },
    { "OVHK_Forward", kCommandFlag, u"]" },
    { "OVHK_Backwrad", kCommandFlag, u"[" },
    { "OVHK_Find", kCommandFlag, u"F" },
    { "OVHK_Enter", 0, u"\u21A9\uFE0E" },
    { "OVHK_Exit", kCommandFlag, u"Q" },
    { "OVHK_Minimize", kCommandFlag, u"M" },
    { "OVHK_Esc", 0, u"\u238B" },
    { "OVHK_BrushSize+", 0, u"]" },
    { "OVHK_BrushSize-", 0, u"[" },
    { "OVHK_BrushTool", 0, u"B" },
    { "OVHK_NewLayer", kCommandFlag | kShiftFlag, u"N" },
    { "OVHK_EyedropperTool", 0, u"I" },
    { "OVHK_MarqueeTool", 0, u"M" },
    { "OVHK_RectangleTool", 0, u"U" },
} };

// Mac key codes.
constexpr qint64 kCommandKey = 55;
constexpr qint64 kShiftKey = 56;
constexpr qint64 kOptionKey = 58;
constexpr qint64 kNKey = 45;

// With Command (and without Shift): S F G Z X C V Q W ] O [ P N M, keypad +
// and keypad -, whatever Option and Control are.
constexpr qint64 kCommandKeys[] = { 1, 3, 5, 6, 7, 8, 9, 12, 13, 30, 31, 33, 35, 45, 46, 69, 78 };
// Without Command: B E ] U [ I P M Space Escape, the four modifier keys,
// keypad Enter, Page Up, Page Down and the arrows, whatever Shift, Option
// and Control are.
constexpr qint64 kPlainKeys[]
    = { 11, 14, 30, 32, 33, 34, 35, 46, 49, 53, 55, 56, 58, 59, 76, 116, 121, 123, 124, 125, 126 };

bool isOneOf(qint64 keyCode, const auto &keys)
{
    return std::find(std::begin(keys), std::end(keys), keyCode) != std::end(keys);
}

} // namespace

QString hotKeyTextKey(int index)
{
    if (index < 0 || index >= kHotKeyPresetCount)
        return QString();
    return QLatin1String(kEntries[std::size_t(index)].textKey);
}

std::optional<QString> hotKeyDisplayString(quint64 index)
{
    if (index >= quint64(kHotKeyPresetCount))
        return std::nullopt;
    const Entry &entry = kEntries[index];
    const QString key = QString::fromUtf16(entry.key);
    return key.isEmpty() ? ShortcutModifierNames(entry.flags) : ShortcutCocoaFlagsString(entry.flags) + key;
}

std::optional<QLatin1String> hotKeyRefusal(bool isPenEnter, qint64 keyCode, quint64 flags)
{
    if (isPenEnter && (keyCode == kCommandKey || keyCode == kShiftKey || keyCode == kOptionKey))
        return QLatin1String(OVSEReason2);
    const bool command = flags & kCommandFlag;
    const bool shift = flags & kShiftFlag;
    bool taken = false;
    if (command && shift)
        taken = keyCode == kNKey;
    else if (command)
        taken = isOneOf(keyCode, kCommandKeys);
    else
        taken = isOneOf(keyCode, kPlainKeys);
    if (taken)
        return QLatin1String(OVSEReason);
    return std::nullopt;
}

} // namespace keyactions
