/*
 * Implements the internet-address pane: a kind pop-up (web or mail) and an address field whose
 * placeholder is the kind's default address. Kind and stored URL are set before the view loads.
 * keyCusNetInit then fills the controls, and obtainUrlStr reads the address back, falling back to
 * the placeholder when the field is empty. Choosing a kind swaps the placeholder and emits
 * keyCusDidChanged with the kind's title.
 */
#include "keyactions/keycusnetviewctrl.h"

#include <QGridLayout>
#include <QLabel>

#include "controls/orvanepopupbutton.h"
#include "controls/orvanetextfield.h"
#include "platform/platform.h"

namespace keyactions {

namespace {
constexpr QLatin1String OVS_KC_IK("OVS_KC_IK"); // the kind's label
constexpr QLatin1String OVS_KC_IA("OVS_KC_IA"); // the address's label
} // namespace

KeyCusNetViewCtrl::KeyCusNetViewCtrl(const EditorContext &context, QObject *parent)
    : KeyCusPane(context, parent)
{ }

KeyCusNetViewCtrl::~KeyCusNetViewCtrl() = default;

QString KeyCusNetViewCtrl::defaultAddress(quint64 kind)
{
    // Only kinds 0 and 1 have a default; any other kind gives an empty placeholder.
    if (kind == kWebAddress)
        return QStringLiteral("https://www.orvane.com/");
    if (kind == kMailAddress)
        return QStringLiteral("mailto:support@orvane.com");
    return QString();
}

QString KeyCusNetViewCtrl::kindTitle(quint64 kind) const
{
    return kind < std::size(kKindTitles) ? text(kKindTitles[kind]) : QString();
}

void KeyCusNetViewCtrl::viewDidLoad(QWidget *view)
{
    view->setObjectName(QStringLiteral("KeyCusNetViewCtrl"));
    m_ibPopupBtn = new controls::OrvanePopUpButton(context().platform->runLoop, view);
    m_ibPopupBtn->setObjectName(QStringLiteral("ibPopupBtn"));
    m_ibPopupBtn->setAccessibleName(text(OVS_KC_IK));
    m_ibTextField = new controls::OrvaneTextField(view);
    m_ibTextField->setObjectName(QStringLiteral("ibTextField"));
    m_ibTextField->setAccessibleName(text(OVS_KC_IA));
    connect(m_ibPopupBtn, &QComboBox::activated, this, [this] { clickPopUpBtn(); });

    auto *kindLabel = new QLabel(text(OVS_KC_IK), view);
    kindLabel->setBuddy(m_ibPopupBtn);
    auto *addressLabel = new QLabel(text(OVS_KC_IA), view);
    addressLabel->setBuddy(m_ibTextField);
    auto *layout = new QGridLayout(view);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setVerticalSpacing(10);
    layout->addWidget(kindLabel, 0, 0);
    layout->addWidget(m_ibPopupBtn, 0, 1);
    layout->addWidget(addressLabel, 1, 0);
    layout->addWidget(m_ibTextField, 1, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(2, 1);
    // Runs only after both controls exist, because it fills them.
    keyCusNetInit();
    context().observeDisconnectHide(this, [this] { deviceDisconnectHideUI(); });
}

void KeyCusNetViewCtrl::keyCusNetInit()
{
    // Cleared first so that filling again cannot duplicate the entries.
    m_ibPopupBtn->removeAllItems();
    for (const QLatin1String key : kKindTitles)
        m_ibPopupBtn->addItem(text(key));
    // A kind past the list (read from a file) selects nothing.
    m_ibPopupBtn->setCurrentIndex(m_keyActCusNet < std::size(kKindTitles) ? int(m_keyActCusNet) : -1);
    // Set before the stored URL is compared with it below.
    m_ibTextField->setPlaceholderText(defaultAddress(m_keyActCusNet));
    // With no stored URL the field stays empty, so the placeholder shows and obtainUrlStr returns
    // it.
    if (!m_urlStr || m_urlStr->isEmpty())
        return;
    // A stored URL equal to its kind's default is dropped and the field left empty. For example,
    // the web default with kind 0 resolves to the same address through the placeholder.
    if (*m_urlStr == m_ibTextField->placeholderText())
        m_urlStr.reset();
    else
        m_ibTextField->setText(*m_urlStr);
}

QString KeyCusNetViewCtrl::obtainUrlStr()
{
    // Before the view loads: the stored URL, else the kind's default. For example, kind 1 with no
    // URL gives the mail default.
    if (!m_ibTextField)
        return m_urlStr && !m_urlStr->isEmpty() ? *m_urlStr : defaultAddress(m_keyActCusNet);
    // Stored even when empty, so an emptied field replaces an earlier URL.
    m_urlStr = m_ibTextField->text();
    return m_urlStr->isEmpty() ? m_ibTextField->placeholderText() : *m_urlStr;
}

void KeyCusNetViewCtrl::clickPopUpBtn()
{
    const int chosen = m_ibPopupBtn->currentIndex();
    if (chosen < 0)
        return;
    m_keyActCusNet = quint64(chosen);
    // Only the placeholder follows the kind; typed text in the field is kept.
    m_ibTextField->setPlaceholderText(defaultAddress(m_keyActCusNet));
    emit keyCusDidChanged(this, m_ibPopupBtn->itemText(chosen));
}

void KeyCusNetViewCtrl::deviceDisconnectHideUI()
{
    if (m_ibPopupBtn)
        m_ibPopupBtn->cancelTracking();
}

} // namespace keyactions
