/*
 * Builds and runs the wheel-function editor: a name field and two shortcut recorders
 * (counter-clockwise and clockwise) in a group box, with OK and Cancel below. Every visible text
 * is looked up by key in the context's strings. runModal first fills the fields from the stored
 * function and then runs exec. OK builds a new function from the fields and ends the run with 1.
 * Cancel, Escape and closing the window go through clickCancel and end it with 0.
 */
#include "keyactions/rkeycuswinctrl.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/orvanebutton.h"
#include "controls/orvanetextfield.h"
#include "keyactions/editorframe.h"
#include "keyactions/ovshortcuteditor.h"
#include "platform/platform.h"
#include "platform/strings.h"

namespace keyactions {

namespace {
// These are lookup keys for the context's strings, not the text that is shown.
constexpr QLatin1String OVS_RK_ET("OVS_RK_ET"); // the window's title
constexpr QLatin1String OVS_RK_N("OVS_RK_N"); // the name field's label
constexpr QLatin1String OVS_RK_P("OVS_RK_P"); // the name field's placeholder
constexpr QLatin1String OVS_RK_BX("OVS_RK_BX"); // the recorders' box
constexpr QLatin1String OVS_RK_L("OVS_RK_L"); // counter-clockwise
constexpr QLatin1String OVS_RK_R("OVS_RK_R"); // clockwise
constexpr QLatin1String OVS_KC_OK("OVS_KC_OK");
constexpr QLatin1String OVS_KC_CL("OVS_KC_CL");
} // namespace

RKeyCusWinCtrl::RKeyCusWinCtrl(const EditorContext &context, const QString &windowNibName, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    // Whatever name it is given, the editor has the one layout.
    Q_UNUSED(windowNibName);
    setObjectName(QStringLiteral("RKeyCusWinCtrl"));
    const auto t = [this](QLatin1String key) { return m_context.text(key); };
    setWindowTitle(t(OVS_RK_ET));
    EditorFrame frame(this);
    m_ibTextField = frame.addNameRow(t(OVS_RK_N));
    m_ibTextField->setPlaceholderText(t(OVS_RK_P));

    auto *box = new QGroupBox(t(OVS_RK_BX), this);
    box->setObjectName(QStringLiteral("ibBox"));
    m_left = makeRecorder(t(OVS_RK_L));
    m_left->setObjectName(QStringLiteral("shortcutEditorLeftHand"));
    m_right = makeRecorder(t(OVS_RK_R));
    m_right->setObjectName(QStringLiteral("shortcutEditorRightHand"));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setVerticalSpacing(10);
    auto *leftLabel = new QLabel(t(OVS_RK_L), box);
    leftLabel->setBuddy(m_left);
    auto *rightLabel = new QLabel(t(OVS_RK_R), box);
    rightLabel->setBuddy(m_right);
    grid->addWidget(leftLabel, 0, 0);
    grid->addWidget(m_left, 0, 1);
    grid->addWidget(rightLabel, 1, 0);
    grid->addWidget(m_right, 1, 1);
    grid->setColumnStretch(1, 1);
    frame.layout->addWidget(box);

    frame.addButtonRow(t(OVS_KC_OK), t(OVS_KC_CL));
    m_ibOKBtn = frame.ok;
    m_ibCancelBtn = frame.cancel;
    connect(m_ibCancelBtn, &QAbstractButton::clicked, this, [this] { clickCancel(); });
    connect(m_ibOKBtn, &QAbstractButton::clicked, this, [this] { clickOK(); });
    setMinimumWidth(380);
}

RKeyCusWinCtrl::~RKeyCusWinCtrl() = default;

QString RKeyCusWinCtrl::nameGivenWithoutTyping(const platform::Strings &strings)
{
    return strings.text(OVS_RK_P);
}

OVShortcutEditor *RKeyCusWinCtrl::makeRecorder(const QString &name)
{
    platform::Desktop &p = *m_context.platform;
    // The dialog is the recorder's Qt parent, so it deletes the recorder. The run loop, defaults
    // and alerts come from the context's desktop.
    auto *recorder = new OVShortcutEditor(*m_context.transformer, p.runLoop, p.defaults, p.alerts, this);
    recorder->setAccessibleName(name);
    // This is the editors' setting: capsule style, no keyboard grab, and a key alone may be
    // recorded. Escape, Delete and Forward Delete alone still cancel recording.
    recorder->setStyle(1);
    recorder->setCanCaptureGlobalHotKeys(false);
    recorder->setAllowsKeyOnly(true, false);
    return recorder;
}

void RKeyCusWinCtrl::hotkeyCusInit()
{
    // With no function handed in, a default-constructed one fills the fields.
    const RKeyCusObject given = m_rkeyCusObject.value_or(RKeyCusObject());
    m_left->setObjectValue(given.cusCCWHK);
    m_right->setObjectValue(given.cusCWHK);
    const QString alias = given.alias.value_or(QString());
    if (alias.isEmpty())
        return;
    // A stored name equal to the placeholder is not typed into the field; it is dropped from the
    // stored function instead. The field then shows the placeholder, and OK writes the placeholder
    // back as the name.
    if (alias == m_ibTextField->placeholderText())
        m_rkeyCusObject->alias.reset();
    else
        m_ibTextField->setText(alias);
}

int RKeyCusWinCtrl::runModal()
{
    hotkeyCusInit();
    setWindowModality(Qt::ApplicationModal);
    // Any code other than 1 from exec is answered as 0.
    return exec() == 1 ? 1 : 0;
}

void RKeyCusWinCtrl::clickOK()
{
    RKeyCusObject made;
    // An empty field yields the placeholder text, the same OVS_RK_P string that
    // nameGivenWithoutTyping returns.
    made.alias = m_ibTextField->text().isEmpty() ? m_ibTextField->placeholderText() : m_ibTextField->text();
    made.cusCCWHK = m_left->objectValue();
    made.cusCWHK = m_right->objectValue();
    m_rkeyCusObject = made;
    done(1);
}

void RKeyCusWinCtrl::clickCancel()
{
    done(0);
}

void RKeyCusWinCtrl::reject()
{
    // Escape and closing the window take the Cancel path, so both end the run with 0.
    clickCancel();
}

} // namespace keyactions
