/*
 * Edits per-application key sets for a tablet's express keys or its wheel, one AppKeyCusWinCtrl
 * serving both through m_wheel. runModal() loads the stored option dictionary into m_sets, each
 * holding an identifier, a display title, an optional icon path and one optional record per key.
 * The browser lists the sets; the selected one sets the key buttons' titles. Add, remove, key and
 * default clicks change only m_sets. clickOK() serializes m_sets back into one dictionary and
 * hands it to the configuration's update callback, while cancel, Escape or a device disconnect end
 * the run with nothing written.
 */
#include "keyactions/appkeycuswinctrl.h"

#include <algorithm>

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "controls/kitimages.h"
#include "controls/orvanebutton.h"
#include "keyactions/appentry.h"
#include "keyactions/boardkeycusobject.h"
#include "keyactions/editorframe.h"
#include "keyactions/keycuswinctrl.h"
#include "keyactions/recordvalues.h"
#include "keyactions/rkeycuswinctrl.h"
#include "keyactions/wheelkeycusobject.h"
#include "platform/platform.h"
#include "platform/userdefaults.h"
#include "store/ovgeometry.h"
#include "store/ovmodels.h"
#include "store/ovpublicdefine.h"

namespace keyactions {

namespace {

constexpr QLatin1String OVS_BK_WT("OVS_BK_WT"); // the express-key window's title
constexpr QLatin1String OVS_RK_WT("OVS_RK_WT"); // the wheel window's title
// Keys of texts looked up through m_context.text() or shown by m_context.showAlert().
constexpr QLatin1String OVS_BK_Apps("OVS_BK_Apps");
constexpr QLatin1String OVS_BK_Add("OVS_BK_Add");
constexpr QLatin1String OVS_BK_Remove("OVS_BK_Remove");
constexpr QLatin1String OVS_BK_Default("OVS_BK_Default");
constexpr QLatin1String OVS_BK_OK("OVS_BK_OK");
constexpr QLatin1String OVS_BK_Cancel("OVS_BK_Cancel");
constexpr QLatin1String OVS_BK_Choose("OVS_BK_Choose");
constexpr QLatin1String OVS_AM_OF("OVS_AM_OF"); // a fifth application
constexpr QLatin1String OVS_AM_AA("OVS_AM_AA"); // a key without an application
constexpr QLatin1String OVS_AM_SI("OVS_AM_SI"); // another application of a listed name

// The browser's cells, points: wide enough for a name of two or three words
// in two lines under the icon (the desktop entries' names run longer than a
// bundle's).
constexpr QSize kCellSize(104, 72);
// The icons inside the browser's cells, points.
constexpr QSize kIconSize(40, 40);

// A board model paired with the name of its picture, for pictureFor().
struct Pictures
{
    store::Model model;
    const char *picture;
};
// Models not listed here get the generic picture for their express-key count from pictureFor().
constexpr Pictures kBoardPictures[] = {
    { store::Model::Sorvi1316, "BoardKeySorvi16" },
    { store::Model::Sorvi16Pro, "BoardKeySorvi16Pro" },
    { store::Model::TevraN10B, "BoardKeyTevraN10B" },
    { store::Model::TevraQ, "Tablet_TevraQ" },
};

// The number of nonzero entries in the model's key definitions, e.g. {1, 2, 0, 3} gives 3; an
// empty or all-zero list falls back to kKeyCount.
int expressKeyCount(const QString &devKey)
{
    const auto &defs = store::factsFor(devKey).boardKeyDefs;
    const int count = int(std::count_if(defs.begin(), defs.end(), [](quint8 v) { return v != 0; }));
    return count ? count : AppKeyCusWinCtrl::kKeyCount;
}

} // namespace

AppKeyCusWinCtrl::AppKeyCusWinCtrl(
    bool wheel, const EditorContext &context, const DeviceConfiguration &configuration, QWidget *parent)
    : QDialog(parent)
    , m_wheel(wheel)
    , m_context(context)
    , m_configuration(configuration)
{
    setObjectName(wheel ? QStringLiteral("WheelKeyCusWinCtrl") : QStringLiteral("BoardKeyCusWinCtrl"));
    // The wheel keeps m_keyCount as it is; only the board derives it from the model's key
    // definitions.
    if (wheel) {
        m_pictureName = store::wheelImageName(configuration.devKey);
    } else {
        m_keyCount = expressKeyCount(configuration.devKey);
        m_pictureName = BoardKeyCusWinCtrl::pictureFor(configuration.devKey);
    }
    buildWindow();
}

AppKeyCusWinCtrl::~AppKeyCusWinCtrl()
{
    // Drops the disconnect observer registered by runModal(), also when the window is destroyed
    // without a finished run.
    m_context.removeObservers(this);
}

QString BoardKeyCusWinCtrl::pictureFor(const QString &devKey)
{
    // When the key names no known model, the loop matches nothing and the generic picture is used.
    const std::optional<store::Model> model = store::modelForKey(devKey);
    for (const Pictures &p : kBoardPictures) {
        if (model && *model == p.model)
            return QLatin1String(p.picture);
    }
    // E.g. a model with eight defined keys gets "BoardKeys8".
    return QStringLiteral("BoardKeys") + QString::number(expressKeyCount(devKey));
}

BoardKeyCusWinCtrl::BoardKeyCusWinCtrl(
    const EditorContext &context, const DeviceConfiguration &configuration, QWidget *parent)
    : AppKeyCusWinCtrl(false, context, configuration, parent)
{ }

WheelKeyCusWinCtrl::WheelKeyCusWinCtrl(
    const EditorContext &context, const DeviceConfiguration &configuration, QWidget *parent)
    : AppKeyCusWinCtrl(true, context, configuration, parent)
{ }

QString AppKeyCusWinCtrl::defaultTitle(int n) const
{
    // The text key is the prefix plus the 1-based key number, e.g. key 3 of the board looks up
    // "OVS_BK_T3".
    return m_context.text((m_wheel ? QLatin1String("OVS_RK_T") : QLatin1String("OVS_BK_T")) + QString::number(n));
}

QString AppKeyCusWinCtrl::aliasOf(const QVariantMap &record) const
{
    // The alias a record stores for its key; empty when the record has none.
    return recordvalues::string(record, m_wheel ? store::OVCFGRKeyCusAlias : store::OVCFGPenKeyCusAlias)
        .value_or(QString());
}

void AppKeyCusWinCtrl::buildWindow()
{
    const auto t = [this](QLatin1String key) { return m_context.text(key); };
    setWindowTitle(t(m_wheel ? OVS_RK_WT : OVS_BK_WT));

    m_imageBrowser = new QListWidget(this);
    m_imageBrowser->setObjectName(QStringLiteral("imageBrowser"));
    m_imageBrowser->setAccessibleName(t(OVS_BK_Apps));
    // One horizontal, non-wrapping row of fixed cells, so the list scrolls sideways.
    m_imageBrowser->setViewMode(QListView::IconMode);
    m_imageBrowser->setFlow(QListView::LeftToRight);
    m_imageBrowser->setMovement(QListView::Static);
    m_imageBrowser->setResizeMode(QListView::Adjust);
    m_imageBrowser->setWrapping(false);
    m_imageBrowser->setWordWrap(true);
    m_imageBrowser->setTextElideMode(Qt::ElideMiddle);
    m_imageBrowser->setIconSize(kIconSize);
    // Each cell plus margins: 112 by 92 points with kCellSize.
    m_imageBrowser->setGridSize(QSize(kCellSize.width() + 8, kCellSize.height() + 20));
    m_imageBrowser->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tall enough for one row of cells (72 + 34 = 106 points).
    m_imageBrowser->setFixedHeight(kCellSize.height() + 34);
    connect(m_imageBrowser, &QListWidget::itemSelectionChanged, this,
        [this] { imageBrowserSelectionDidChange(); });

    m_addBtn = new controls::OrvaneButton(t(OVS_BK_Add), this);
    m_addBtn->setObjectName(QStringLiteral("ibAddBtn"));
    m_removeBtn = new controls::OrvaneButton(t(OVS_BK_Remove), this);
    m_removeBtn->setObjectName(QStringLiteral("ibRemoveBtn"));
    connect(m_addBtn, &QAbstractButton::clicked, this, [this] { clickAdd(); });
    connect(m_removeBtn, &QAbstractButton::clicked, this, [this] { clickRemove(); });

    m_picture = new QLabel(this);
    m_picture->setObjectName(m_wheel ? QStringLiteral("ibIMGView") : QStringLiteral("ivImage"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFixedWidth(140);
    if (!m_pictureName.isEmpty())
        m_picture->setPixmap(controls::imageNamed(m_pictureName, m_picture->devicePixelRatioF()));

    auto *keys = new QGridLayout;
    keys->setHorizontalSpacing(10);
    keys->setVerticalSpacing(6);
    // All kKeyCount buttons exist so keyButton(n) works for every n; those beyond the model's key
    // count are hidden.
    for (int i = 0; i < kKeyCount; ++i) {
        auto *button = new controls::OrvaneButton(defaultTitle(i + 1), this);
        button->setObjectName((m_wheel ? QLatin1String("ibR") : QLatin1String("ibK")) + QString::number(i + 1)
            + QLatin1String("Btn"));
        button->setAccessibleName(defaultTitle(i + 1));
        button->setMinimumWidth(150);
        button->setVisible(i < m_keyCount);
        // Five keys per column: key 7 (i = 6) lands in row 1, column 1.
        keys->addWidget(button, i % 5, i / 5);
        // i is captured by value; clickKey() takes 1-based key numbers.
        connect(button, &QAbstractButton::clicked, this, [this, i] { clickKey(i + 1); });
        m_keyBtns[std::size_t(i)] = button;
    }

    m_defaultBtn = new controls::OrvaneButton(t(OVS_BK_Default), this);
    m_defaultBtn->setObjectName(QStringLiteral("ibDefaultBtn"));
    connect(m_defaultBtn, &QAbstractButton::clicked, this, [this] { clickDefault(); });

    auto *appsLabel = new QLabel(t(OVS_BK_Apps), this);
    appsLabel->setBuddy(m_imageBrowser);
    auto *appButtons = new QHBoxLayout;
    appButtons->addStretch(1);
    appButtons->addWidget(m_removeBtn);
    appButtons->addWidget(m_addBtn);
    auto *keyRow = new QHBoxLayout;
    keyRow->setSpacing(16);
    keyRow->addWidget(m_picture);
    keyRow->addLayout(keys, 1);
    // The frame lays out the content and supplies the OK and Cancel buttons taken below.
    EditorFrame frame(this);
    frame.layout->setSpacing(10);
    frame.layout->addWidget(appsLabel);
    frame.layout->addWidget(m_imageBrowser);
    frame.layout->addLayout(appButtons);
    frame.layout->addLayout(keyRow);
    frame.addButtonRow(t(OVS_BK_OK), t(OVS_BK_Cancel), m_defaultBtn);
    m_okBtn = frame.ok;
    m_cancelBtn = frame.cancel;
    connect(m_cancelBtn, &QAbstractButton::clicked, this, [this] { clickCancel(); });
    connect(m_okBtn, &QAbstractButton::clicked, this, [this] { clickOK(); });
    setMinimumWidth(520);
}

void AppKeyCusWinCtrl::appKeyCusInit()
{
    // Cleared so a second run does not append to the sets of the first.
    m_sets.clear();
    const QString category = m_wheel ? QString(store::OVCFGRKApp) : QString(store::OVCFGBKApp);
    const QString key = m_wheel ? QString(store::OVCFGRKAppOptions) : QString(store::OVCFGBKAppOptions);
    // Without a query callback nothing is read and the window starts with no sets.
    const QVariant stored = m_configuration.query ? m_configuration.query(category, key) : QVariant();
    // Typed: anything but a dictionary is no set at all, and a set that is
    // not a dictionary reads as an empty one.
    const QVariantMap options
        = stored.typeId() == QMetaType::QVariantMap ? stored.toMap() : QVariantMap();
    const QStringList languages = m_context.platform->defaults.preferredLanguages();
    // A QVariantMap iterates in key order, so the sets start sorted by stored name.
    for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
        if (it.key().isEmpty())
            continue;
        AppSet set;
        // Each set is parsed from a one-entry map so the object's own deserialization reads its
        // name, path and key records.
        const QVariantMap one { { it.key(), it.value() } };
        if (m_wheel) {
            WheelKeyCusObject object;
            object.deserialization(one);
            set.path = object.path;
            for (int n = 1; n <= kKeyCount; ++n) {
                if (const auto &record = object.rCusObject(n))
                    set.records[std::size_t(n - 1)] = record->serialization();
            }
        } else {
            BoardKeyCusObject object;
            object.deserialization(one);
            set.path = object.path;
            for (int n = 1; n <= kKeyCount; ++n) {
                if (const auto &record = object.kCusObject(n))
                    set.records[std::size_t(n - 1)] = record->serialization();
            }
        }
        set.name = it.key();
        // The stored icon path picks among several installed entries of one identifier; without a
        // match the stored name is shown as the title.
        const std::optional<AppEntry> app = findAppEntry(set.name, languages, set.path.value_or(QString()));
        set.title = app ? app->title : set.name;
        m_sets.push_back(set);
    }
    reloadBrowser();
    selectLast();
}

int AppKeyCusWinCtrl::runModal()
{
    appKeyCusInit();
    // Only the board window closes when the device disconnects; the wheel window registers no
    // observer.
    if (!m_wheel)
        m_context.observeDisconnectHide(this, [this] { deviceDisconnectHideUI(); });
    setWindowModality(Qt::ApplicationModal);
    // m_running marks the exec() loop as live; endRun() and clickKey() check it.
    m_running = true;
    const int code = exec();
    m_running = false;
    m_context.removeObservers(this);
    // Any result other than 1 counts as cancel.
    return code == 1 ? 1 : 0;
}

void AppKeyCusWinCtrl::reloadBrowser()
{
    // Blocked so clearing and refilling emit no selection changes against a half-built list.
    const QSignalBlocker quiet(m_imageBrowser);
    m_imageBrowser->clear();
    for (const AppSet &set : m_sets) {
        auto *item = new QListWidgetItem(set.title, m_imageBrowser);
        item->setToolTip(set.name);
        // set.path holds the entry's icon file; applicationIcon() falls back to a generic picture
        // when it is empty or unreadable.
        item->setIcon(applicationIcon(set.path.value_or(QString())));
    }
}

void AppKeyCusWinCtrl::selectLast()
{
    if (!m_sets.empty())
        m_imageBrowser->setCurrentRow(int(m_sets.size()) - 1);
    // Called directly so the key titles refresh even when the selection does not change, as with
    // no sets at all.
    imageBrowserSelectionDidChange();
}

int AppKeyCusWinCtrl::selectedIndex() const
{
    const QList<QListWidgetItem *> selected = m_imageBrowser->selectedItems();
    // Single selection, so at most one item; -1 when none is selected.
    return selected.isEmpty() ? -1 : m_imageBrowser->row(selected.last());
}

void AppKeyCusWinCtrl::imageBrowserSelectionDidChange()
{
    int index = selectedIndex();
    // Never empty while there are applications: the last choice stays.
    if (index < 0 && !m_sets.empty()) {
        // Re-selects the last choice clamped to the list, e.g. m_lastSelected 4 with three sets
        // selects row 2; blocked so this does not re-enter the handler.
        index = std::clamp(m_lastSelected, 0, int(m_sets.size()) - 1);
        const QSignalBlocker quiet(m_imageBrowser);
        m_imageBrowser->setCurrentRow(index);
    }
    m_lastSelected = index;
    for (int n = 1; n <= kKeyCount; ++n) {
        controls::OrvaneButton *button = keyButton(n);
        QString title = defaultTitle(n);
        if (index >= 0) {
            if (const auto &record = m_sets[std::size_t(index)].records[std::size_t(n - 1)])
                title = aliasOf(*record);
        }
        button->setText(title);
        // A customized key reads as its default name and alias, e.g. "Key 1: Undo"; an unchanged
        // key reads as its default name alone.
        button->setAccessibleName(title == defaultTitle(n) ? title : defaultTitle(n) + QLatin1String(": ") + title);
    }
}

void AppKeyCusWinCtrl::clickAdd()
{
    if (int(m_sets.size()) >= kMaxApps) {
        // At kMaxApps sets no chooser opens; the alert explains why.
        m_context.showAlert(this, OVS_AM_OF);
        return;
    }
    const std::optional<AppEntry> app = m_context.chooseApplication(this, m_context.text(OVS_BK_Choose));
    if (app)
        addAppOption(app->launchPath);
}

bool AppKeyCusWinCtrl::addAppOption(const QString &path)
{
    const std::optional<AppEntry> app = readAppEntry(path, m_context.platform->defaults.preferredLanguages());
    // No name, no set: a set under an empty name would match no window.
    if (!app || app->identifier.isEmpty())
        return false;
    const QString title = app->title.isEmpty() ? app->identifier : app->title;
    // The driver tells applications apart by these names alone, ignoring
    // case: a second application under a listed one would take its set.
    const auto listed = std::find_if(m_sets.begin(), m_sets.end(),
        [&](const AppSet &s) { return s.name.compare(app->identifier, Qt::CaseInsensitive) == 0; });
    if (listed != m_sets.end()) {
        // The same application again (from another channel, too) changes nothing.
        if (listed->title.compare(title, Qt::CaseInsensitive) == 0)
            return true;
        // A different title under an already listed identifier is refused; the alert names the new
        // title, its identifier and the listed title.
        m_context.showAlert(this, OVS_AM_SI, { title, app->identifier, listed->title });
        return false;
    }
    AppSet set;
    set.name = app->identifier;
    set.title = title;
    // Without an icon the set keeps no path and draws the generic picture.
    if (!app->iconPath.isEmpty())
        set.path = app->iconPath;
    m_sets.push_back(set);
    reloadBrowser();
    // The new set goes to the end and becomes the selection, so its keys show at once.
    selectLast();
    return true;
}

void AppKeyCusWinCtrl::clickRemove()
{
    const int index = selectedIndex();
    if (index < 0 || index >= int(m_sets.size()))
        return;
    m_sets.erase(m_sets.begin() + index);
    reloadBrowser();
    // Points the fallback at the new last row; with no sets left the buttons return to their
    // default titles.
    m_lastSelected = int(m_sets.size()) - 1;
    selectLast();
}

std::optional<QVariantMap> AppKeyCusWinCtrl::runEditor(const std::optional<QVariantMap> &given)
{
    // Opens the matching key editor, pre-filled with the key's record if it has one; returns the
    // edited record, or nullopt when the editor is cancelled or yields no object.
    if (m_wheel) {
        RKeyCusWinCtrl editor(m_context, QStringLiteral("RKeyCusWinCtrl"), this);
        if (given) {
            RKeyCusObject object;
            object.deserialization(*given);
            editor.setRkeyCusObject(object);
        }
        if (editor.runModal() != 1 || !editor.rkeyCusObject())
            return std::nullopt;
        return editor.rkeyCusObject()->serialization();
    }
    KeyCusWinCtrl editor(m_context, QStringLiteral("KeyCusWinCtrl"), this);
    if (given) {
        KeyCusObject object;
        object.deserialization(*given);
        editor.setKeyCusObject(object);
    }
    if (editor.runModal() != 1 || !editor.keyCusObject())
        return std::nullopt;
    return editor.keyCusObject()->serialization();
}

void AppKeyCusWinCtrl::clickKey(int n)
{
    if (n < 1 || n > kKeyCount)
        return;
    const int index = selectedIndex();
    if (index < 0) {
        m_context.showAlert(this, OVS_AM_AA);
        return;
    }
    const std::optional<QVariantMap> made = runEditor(m_sets[std::size_t(index)].records[std::size_t(n - 1)]);
    // The window may have ended meanwhile (the disconnect notice).
    if (!made || !m_running || index >= int(m_sets.size()))
        return;
    m_sets[std::size_t(index)].records[std::size_t(n - 1)] = made;
    imageBrowserSelectionDidChange();
}

void AppKeyCusWinCtrl::clickDefault()
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    // Clears every key of the selected set; like all edits it is written only on OK.
    m_sets[std::size_t(index)].records.fill(std::nullopt);
    imageBrowserSelectionDidChange();
}

void AppKeyCusWinCtrl::clickOK()
{
    QVariantMap options;
    // Every set is written, also one with no customized key, so its application stays listed.
    for (const AppSet &set : m_sets) {
        if (m_wheel) {
            WheelKeyCusObject object;
            object.name = set.name;
            object.path = set.path;
            for (int n = 1; n <= kKeyCount; ++n) {
                if (const auto &record = set.records[std::size_t(n - 1)]) {
                    RKeyCusObject r;
                    r.deserialization(*record);
                    object.rCusObject(n) = r;
                }
            }
            // Keyed by identifier; the result replaces the whole stored dictionary, so removed
            // sets disappear.
            options.insert(set.name, object.serialization());
        } else {
            BoardKeyCusObject object;
            object.name = set.name;
            object.path = set.path;
            for (int n = 1; n <= kKeyCount; ++n) {
                if (const auto &record = set.records[std::size_t(n - 1)]) {
                    KeyCusObject r;
                    r.deserialization(*record);
                    object.kCusObject(n) = r;
                }
            }
            options.insert(set.name, object.serialization());
        }
    }
    // The run ends before the update is sent.
    endRun(1);
    // Only to the device the window was opened for; once it has gone, the
    // result is dropped.
    if (m_configuration.update) {
        m_configuration.update(m_wheel ? QString(store::OVCFGRKApp) : QString(store::OVCFGBKApp),
            m_wheel ? QString(store::OVCFGRKAppOptions) : QString(store::OVCFGBKAppOptions), options);
    }
}

void AppKeyCusWinCtrl::clickCancel()
{
    endRun(0);
}

void AppKeyCusWinCtrl::reject()
{
    // Escape and the window's close button route here so m_running is reset through endRun().
    clickCancel();
}

void AppKeyCusWinCtrl::deviceDisconnectHideUI()
{
    if (!m_running)
        return;
    // Nested editors or choosers are closed first so their modal loops do not outlive this window.
    endChildDialogs(this);
    endRun(0);
}

void AppKeyCusWinCtrl::endRun(int code)
{
    // A second end, e.g. cancel after a disconnect, is ignored; m_running is cleared before done()
    // so code that runs afterwards sees the run as ended.
    if (!m_running)
        return;
    m_running = false;
    done(code);
}

} // namespace keyactions
