/*
 * Offers a modal picker of installed applications, read once at construction using the preferred
 * languages. Each list row stores its index into m_apps under Qt::UserRole, and the search filter
 * and OK use that index to map a row back to its entry. The search field filters rows and forwards
 * navigation keys to the list. Other lets the user pick any file and accepts it only if it reads
 * as an application entry. runModal clears the result and runs exec, and endRun is the single exit
 * that records the choice; m_running makes sure only the first ending counts.
 */
#include "keyactions/appchooser.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "controls/orvanebutton.h"
#include "controls/orvanetextfield.h"
#include "keyactions/editorframe.h"
#include "platform/alerts.h"
#include "platform/platform.h"
#include "platform/userdefaults.h"

namespace keyactions {

namespace {
constexpr QLatin1String OVS_AC_List("OVS_AC_List"); // the list's label
constexpr QLatin1String OVS_AC_Search("OVS_AC_Search");
constexpr QLatin1String OVS_AC_Other("OVS_AC_Other");
constexpr QLatin1String OVS_AC_OK("OVS_AC_OK");
constexpr QLatin1String OVS_AC_Cancel("OVS_AC_Cancel");
// The alert key used when a picked file cannot be read as an application entry.
constexpr QLatin1String OVS_AM_NA("OVS_AM_NA"); // a file that is no application

// Points.
constexpr QSize kIconSize(32, 32);
constexpr QSize kListSize(380, 340);
} // namespace

AppChooser::AppChooser(const EditorContext &context, const QString &title, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_apps(installedApplications(context.platform->defaults.preferredLanguages()))
{
    setObjectName(QStringLiteral("AppChooser"));
    setWindowTitle(title);
    // Looks up a localised string by its key through the editor context.
    const auto t = [this](QLatin1String key) { return m_context.text(key); };

    m_search = new controls::OrvaneTextField(this);
    m_search->setObjectName(QStringLiteral("ibSearchField"));
    m_search->setPlaceholderText(t(OVS_AC_Search));
    m_search->setAccessibleName(t(OVS_AC_Search));
    m_search->setClearButtonEnabled(true);
    m_search->installEventFilter(this);
    // Every keystroke re-runs the filter.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { setFilter(text); });

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ibAppList"));
    m_list->setAccessibleName(t(OVS_AC_List));
    m_list->setIconSize(kIconSize);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumSize(kListSize);
    // Rows are only ever hidden, never removed or reordered, so the index stored with each row
    // stays valid for m_apps.
    for (std::size_t i = 0; i < m_apps.size(); ++i) {
        const AppEntry &app = m_apps[i];
        // The same application from two channels: which is which.
        const auto sameTitle
            = [&](const AppEntry &other) { return &other != &app && other.title == app.title; };
        QString text = app.title;
        const QString channel = installChannel(app.launchPath);
        if (!channel.isEmpty() && std::any_of(m_apps.begin(), m_apps.end(), sameTitle))
            text += QStringLiteral(" (") + channel + u')';
        auto *item = new QListWidgetItem(applicationIcon(app.iconPath), text, m_list);
        item->setToolTip(app.launchPath);
        item->setData(Qt::UserRole, int(i));
    }
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    // Activating a row, by double-click or Enter in the list, is the same as OK.
    connect(m_list, &QListWidget::itemActivated, this, [this] { clickOK(); });

    m_otherBtn = new controls::OrvaneButton(t(OVS_AC_Other), this);
    m_otherBtn->setObjectName(QStringLiteral("ibOtherBtn"));
    connect(m_otherBtn, &QAbstractButton::clicked, this, [this] { clickOther(); });

    auto *label = new QLabel(t(OVS_AC_List), this);
    label->setBuddy(m_list);
    EditorFrame frame(this);
    frame.layout->addWidget(m_search);
    frame.layout->addWidget(label);
    frame.layout->addWidget(m_list, 1);
    frame.addButtonRow(t(OVS_AC_OK), t(OVS_AC_Cancel), m_otherBtn);
    m_okBtn = frame.ok;
    m_cancelBtn = frame.cancel;
    connect(m_okBtn, &QAbstractButton::clicked, this, [this] { clickOK(); });
    connect(m_cancelBtn, &QAbstractButton::clicked, this, [this] { clickCancel(); });

    // The first row is preselected so OK works at once. selectionChanged runs regardless, so an
    // empty list starts with OK disabled.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    selectionChanged();
    m_search->setFocus();
}

AppChooser::~AppChooser() = default;

std::optional<AppEntry> AppChooser::runModal()
{
    // Clears any earlier run's result before a new run starts.
    m_chosen.reset();
    setWindowModality(Qt::ApplicationModal);
    m_running = true;
    exec();
    m_running = false;
    return m_chosen;
}

void AppChooser::selectionChanged()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    // OK is enabled only for a selected row that the filter still shows.
    m_okBtn->setEnabled(!selected.isEmpty() && !selected.first()->isHidden());
}

void AppChooser::setFilter(const QString &text)
{
    QListWidgetItem *first = nullptr;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        // The row's text too: the channel it names ("Inkscape (Snap)").
        const bool shown = matchesSearch(m_apps[std::size_t(item->data(Qt::UserRole).toInt())], text)
            || item->text().contains(text.trimmed(), Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !first)
            first = item;
    }
    // The selection follows what is shown: the first match.
    QListWidgetItem *current = m_list->currentItem();
    // A visible current row is kept. Otherwise the current row moves to the first match, and with
    // no match the selection is cleared so OK turns off.
    if (!current || current->isHidden())
        m_list->setCurrentItem(first);
    if (!first)
        m_list->clearSelection();
    selectionChanged();
}

bool AppChooser::eventFilter(QObject *watched, QEvent *event)
{
    // The list answers the arrows typed into the search field.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
            // A copy of the key goes to the list, which moves its selection while focus stays in
            // the field. Returning true stops the field from also moving its cursor.
            QKeyEvent copy(QEvent::KeyPress, key, static_cast<QKeyEvent *>(event)->modifiers());
            QCoreApplication::sendEvent(m_list, &copy);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return confirms the choice. clickOK does nothing without a visible selection, but
            // the key is consumed either way.
            clickOK();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AppChooser::clickOK()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty() || selected.first()->isHidden())
        return;
    const int index = selected.first()->data(Qt::UserRole).toInt();
    // Only an index that lies within m_apps ends the run.
    if (index >= 0 && std::size_t(index) < m_apps.size())
        endRun(m_apps[std::size_t(index)]);
}

void AppChooser::clickOther()
{
    platform::FilePanelOptions options;
    options.title = windowTitle();
    // Programs outside the applications folders lie in the user's folders
    // (a downloaded AppImage) as a rule.
    options.directory = QDir::homePath();
    const std::optional<QString> chosen = m_context.platform->filePanels.openFile(options);
    // A cancelled panel, an empty path, or a dialog that ended while the panel was open all leave
    // things as they are.
    if (!chosen || chosen->isEmpty() || !m_running)
        return;
    QString path = *chosen;
    if (path.startsWith(QLatin1String("file://")))
        path = QUrl(path).toLocalFile();
    std::optional<AppEntry> app = readAppEntry(path, m_context.platform->defaults.preferredLanguages());
    if (!app) {
        // A file that is not an application shows an alert and leaves the dialog open for another
        // choice.
        m_context.showAlert(this, OVS_AM_NA);
        return;
    }
    endRun(std::move(app));
}

void AppChooser::clickCancel()
{
    endRun(std::nullopt);
}

void AppChooser::reject()
{
    // Escape and the title bar's close button arrive here, so they end the run through endRun like
    // Cancel.
    clickCancel();
}

void AppChooser::endRun(std::optional<AppEntry> app)
{
    // A second ending, for example OK after Other has already ended the run, is ignored.
    if (!m_running)
        return;
    m_running = false;
    m_chosen = std::move(app);
    // The dialog finishes with 1 when there is a choice and 0 otherwise; exec then returns, and
    // runModal hands back m_chosen.
    done(m_chosen ? 1 : 0);
}

} // namespace keyactions
