/*
 * Translates modifier flags between the event form and the four-bit form through one table of
 * matching bits, and builds the strings the recorder shows. Modifier names come from the
 * platform's names for the event form, so a four-bit value is converted first. Key strings come
 * from the transformer. The readable variant swaps each name for the string table's word, found
 * through the same table.
 */
#include "shortcutstrings.h"

#include "keyactions/ovkeycodetransformer.h"
#include "keyactions/shortcuttexts.h"
#include "platform/eventposter.h"
#include "platform/keyboard.h"
#include "platform/qtkeycodes.h"

namespace keyactions {

namespace {

struct Modifier
{
    quint64 cocoa;
    quint64 carbon;
    const char *readable; // the string table's key of the readable word
};

// Conversion only ORs bits, so the rows' order does not matter; the order shown comes from
// modifierKeyNamesForMacFlags.
constexpr Modifier kModifiers[] = {
    { platform::eventflag::Control, carbonflag::Control, "Control + " },
    { platform::eventflag::Option, carbonflag::Option, "Option + " },
    { platform::eventflag::Shift, carbonflag::Shift, "Shift + " },
    { platform::eventflag::Command, carbonflag::Command, "Command + " },
};

// Each modifier bit to its place in the other form; Function stays.
quint64 convertFlags(quint64 flags, quint64 Modifier::*from, quint64 Modifier::*to)
{
    // Function sits at the same bit in both forms, so it is copied straight across. Example:
    // four-bit 0x300 (Command, Shift) gives 0x100000 | 0x20000 = 0x120000.
    quint64 converted = flags & kFunctionFlag;
    for (const Modifier &m : kModifiers) {
        if (flags & m.*from)
            converted |= m.*to;
    }
    return converted;
}

QLatin1String readableWord(quint64 cocoaFlag)
{
    for (const Modifier &m : kModifiers) {
        if (m.cocoa == cocoaFlag)
            return QLatin1String(m.readable);
    }
    // A flag with no row in the table gives an empty key.
    return QLatin1String();
}

} // namespace

quint64 ShortcutCarbonToCocoaFlags(quint64 carbonFlags)
{
    return convertFlags(carbonFlags, &Modifier::carbon, &Modifier::cocoa);
}

quint64 ShortcutCocoaToCarbonFlags(quint64 cocoaFlags)
{
    return convertFlags(cocoaFlags, &Modifier::cocoa, &Modifier::carbon);
}

QString ShortcutModifierNames(quint64 cocoaFlags)
{
    QStringList names;
    for (const platform::ModifierKeyName &key : platform::modifierKeyNamesForMacFlags(cocoaFlags))
        names.append(key.name);
    return names.join(QLatin1Char('+'));
}

QString ShortcutCocoaFlagsString(quint64 cocoaFlags)
{
    const QString names = ShortcutModifierNames(cocoaFlags);
    // Without modifiers the result stays empty rather than becoming a lone "+".
    return names.isEmpty() ? names : names + QLatin1Char('+');
}

QString ShortcutCarbonFlagsString(quint64 carbonFlags)
{
    return ShortcutCocoaFlagsString(ShortcutCarbonToCocoaFlags(carbonFlags));
}

QString ShortcutStringForKeyCode(const OVKeyCodeTransformer &transformer, qint64 keyCode)
{
    // A code the transformer has no value for gives an empty string.
    return transformer.transformedValue(keyCode).value_or(QString());
}

QString ShortcutCarbonComboString(
    const OVKeyCodeTransformer &transformer, quint64 carbonFlags, qint64 keyCode)
{
    return ShortcutCarbonFlagsString(carbonFlags) + ShortcutStringForKeyCode(transformer, keyCode);
}

QString ShortcutReadableCocoaCombo(
    const OVKeyCodeTransformer &transformer, quint64 cocoaFlags, qint64 keyCode)
{
    QString readable;
    for (const platform::ModifierKeyName &key : platform::modifierKeyNamesForMacFlags(cocoaFlags))
        readable += shortcutText(transformer.strings(), readableWord(key.macFlag));
    return readable + ShortcutStringForKeyCode(transformer, keyCode);
}

QString ShortcutReadableCarbonCombo(
    const OVKeyCodeTransformer &transformer, quint64 carbonFlags, qint64 keyCode)
{
    return ShortcutReadableCocoaCombo(transformer, ShortcutCarbonToCocoaFlags(carbonFlags), keyCode);
}

QString ShortcutCharacterForCocoaCombo(const OVKeyCodeTransformer &transformer, qint64 keyCode)
{
    // Only the low 16 bits are passed, with no modifiers, so the held modifiers select no other
    // character.
    const QString character
        = capitalisedFirstCharacter(transformer.keyboard().characterFor(quint16(keyCode & 0xFFFF), 0));
    // An empty character means the layout gives none for the key, and the transformer's display
    // string stands in.
    return character.isEmpty() ? ShortcutStringForKeyCode(transformer, keyCode) : character;
}

} // namespace keyactions
