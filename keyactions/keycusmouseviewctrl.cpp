/*
 * Implements the mouse pane, a single pop-up of three actions built from kActionTitles. The
 * pop-up's index is the action kept in m_keyActCusMouse, which is set before the view loads and
 * read back by the editor. Choosing an entry stores its index and emits keyCusDidChanged with the
 * entry's localised text, which the editor puts in its name field.
 */
#include "keyactions/keycusmouseviewctrl.h"

#include <QGridLayout>
#include <QLabel>

#include "controls/orvanepopupbutton.h"
#include "platform/platform.h"

namespace keyactions {

namespace {
constexpr QLatin1String OVS_KC_MA("OVS_KC_MA"); // the pop-up's label
} // namespace

KeyCusMouseViewCtrl::KeyCusMouseViewCtrl(const EditorContext &context, QObject *parent)
    : KeyCusPane(context, parent)
{ }

KeyCusMouseViewCtrl::~KeyCusMouseViewCtrl() = default;

QString KeyCusMouseViewCtrl::actionTitle(quint64 action) const
{
    // Guarded by the table size, so action 3 or more gives an empty title.
    return action < std::size(kActionTitles) ? text(kActionTitles[action]) : QString();
}

void KeyCusMouseViewCtrl::viewDidLoad(QWidget *view)
{
    view->setObjectName(QStringLiteral("KeyCusMouseViewCtrl"));
    m_ibPopupBtn = new controls::OrvanePopUpButton(context().platform->runLoop, view);
    m_ibPopupBtn->setObjectName(QStringLiteral("ibPopupBtn"));
    m_ibPopupBtn->setAccessibleName(text(OVS_KC_MA));
    connect(m_ibPopupBtn, &QComboBox::activated, this, [this] { clickPopUpBtn(); });
    auto *label = new QLabel(text(OVS_KC_MA), view);
    label->setBuddy(m_ibPopupBtn);
    auto *layout = new QGridLayout(view);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_ibPopupBtn, 0, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);

    for (const QLatin1String key : kActionTitles)
        m_ibPopupBtn->addItem(text(key));
    // A stored action past the list, for example 5, selects no entry (-1) instead of being
    // clamped.
    m_ibPopupBtn->setCurrentIndex(m_keyActCusMouse < std::size(kActionTitles) ? int(m_keyActCusMouse) : -1);
    context().observeDisconnectHide(this, [this] { deviceDisconnectHideUI(); });
}

void KeyCusMouseViewCtrl::clickPopUpBtn()
{
    const int chosen = m_ibPopupBtn->currentIndex();
    // -1 means nothing is selected, so nothing is stored or emitted.
    if (chosen < 0)
        return;
    m_keyActCusMouse = quint64(chosen);
    emit keyCusDidChanged(this, m_ibPopupBtn->itemText(chosen));
}

void KeyCusMouseViewCtrl::deviceDisconnectHideUI()
{
    // Null until viewDidLoad has run, since the notice may come before the view exists.
    if (m_ibPopupBtn)
        m_ibPopupBtn->cancelTracking();
}

} // namespace keyactions
