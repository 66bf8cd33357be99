/*
 * Shows a fixed-width alert with a bold title, wrapping selectable text, an OK button and an
 * optional Cancel button. It runs in one of two ways. runModal blocks and returns whether OK was
 * pressed. runModalSheetForWindow shows the alert without blocking and reports only through
 * finishedAlert. m_ovSheet and m_running decide whether a button click must end exec before
 * hiding. storeErrorPresenter wraps this in a callback that shows each store error in a blocking
 * alert.
 */
#include "ovalert.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/strings.h"
#include "settings/modalruns.h"

namespace settings {

namespace {
// Texts of the layout: the title line and the informative text it shows
// until a caller sets its own.
constexpr QLatin1String OVS_AL_TT("OVS_AL_TT");
constexpr QLatin1String OVS_AL_IT("OVS_AL_IT");

// Points; the informative text wraps inside this width.
constexpr int kAlertWidth = 380;
} // namespace

OVAlert::OVAlert(const platform::Strings &strings, const QString &windowNibName, QWidget *parent)
    : QDialog(parent)
{
    // The nib name plays no part in the layout.
    Q_UNUSED(windowNibName);
    setObjectName(QStringLiteral("OVAlert"));
    setWindowTitle(strings.text(OVS_AL_TT));
    // The dialog is not deleted when closed; storeErrorPresenter keeps its alert on the stack.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_ibTTF = new QLabel(strings.text(OVS_AL_TT), this);
    m_ibTTF->setObjectName(QStringLiteral("ibTTF"));
    QFont titleFont = m_ibTTF->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() + 1);
    m_ibTTF->setFont(titleFont);

    m_ibITF = new QLabel(strings.text(OVS_AL_IT), this);
    m_ibITF->setObjectName(QStringLiteral("ibITF"));
    m_ibITF->setWordWrap(true);
    m_ibITF->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("ibOK"));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &OVAlert::clickOK);

    m_buttons = new QHBoxLayout;
    m_buttons->addStretch(1);
    m_buttons->addWidget(m_okButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(m_ibTTF);
    layout->addWidget(m_ibITF);
    layout->addLayout(m_buttons);
    setFixedWidth(kAlertWidth);
}

void OVAlert::setInformativeText(const QString &text)
{
    // Empty text keeps the current one, which is initially the OVS_AL_IT text.
    if (!text.isEmpty())
        m_ibITF->setText(text);
}

QString OVAlert::informativeText() const
{
    return m_ibITF->text();
}

QString OVAlert::titleText() const
{
    return m_ibTTF->text();
}

void OVAlert::setQuestion(const QString &okTitle, const QString &cancelTitle)
{
    m_okButton->setText(okTitle);
    // The Cancel button is created once, and later calls only retitle both buttons. Index 1 places
    // it after the stretch and before OK.
    if (!m_cancelButton) {
        m_cancelButton = new QPushButton(this);
        m_cancelButton->setObjectName(QStringLiteral("ibCancel"));
        connect(m_cancelButton, &QPushButton::clicked, this, &OVAlert::clickCancel);
        m_buttons->insertWidget(1, m_cancelButton);
    }
    m_cancelButton->setText(cancelTitle);
}

bool OVAlert::runModal()
{
    // The answer is reset on each run, so it reflects only this run's click.
    m_ovSheet = false;
    m_answeredOK = false;
    setWindowModality(Qt::ApplicationModal);
    // The scope counts this run in the shared ModalRuns, so pages checking it see a modal run in
    // progress.
    const ModalRuns::Scope modal(m_modalRuns);
    m_running = true;
    exec();
    m_running = false;
    return m_answeredOK;
}

void OVAlert::runModalSheetForWindow(QWidget *window)
{
    m_ovSheet = true;
    // The sheet is reparented to the given widget's top-level window and is window-modal there.
    // With no window it is application-modal. show returns at once.
    if (window && window->window() != parentWidget())
        setParent(window->window(), windowFlags() | Qt::Sheet);
    setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    show();
    raise();
}

void OVAlert::clickOK()
{
    m_answeredOK = true;
    // A sheet only needs to go; a modal run is stopped first.
    if (!m_ovSheet && m_running)
        done(QDialog::Accepted);
    hide();
    emit finishedAlert();
}

void OVAlert::clickCancel()
{
    m_answeredOK = false;
    if (!m_ovSheet && m_running)
        done(QDialog::Rejected);
    hide();
    emit finishedAlert();
}

store::OVPublicObject::ErrorPresenter OVAlert::storeErrorPresenter(
    const platform::Strings &strings, QWidget *parent, ModalRuns *runs)
{
    // The parent is held weakly, so a deleted window leaves the alert without a parent. strings is
    // captured by reference and must outlive the presenter.
    return [&strings, window = QPointer<QWidget>(parent), runs](const store::StoreError &error) {
        OVAlert alert(strings, QStringLiteral("OVAlert"), window.data());
        alert.setModalRuns(runs);
        alert.setInformativeText(error.localizedDescription);
        alert.runModal();
    };
}

void OVAlert::reject()
{
    // Escape or closing counts as Cancel when there is one; otherwise it counts as OK.
    if (m_cancelButton)
        clickCancel();
    else
        clickOK();
}

} // namespace settings
