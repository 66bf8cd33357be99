#pragma once

#include <optional>
#include <vector>

#include <QDialog>

#include "keyactions/appentry.h"
#include "keyactions/editorcontext.h"

class QListWidget;

namespace controls {
class OrvaneButton;
class OrvaneTextField;
} // namespace controls

namespace keyactions {

// Where a user picks an application: the installed ones by name and icon
// (installedApplications(): every applications folder of the data folders
// and its subfolders, whatever installed them, as the desktop's menus show
// them), sorted, narrowed by a search field (title, generic name, keywords,
// program), and "Other Program…" for any other program file through the
// file panel. What the choice yields is the AppEntry of the picked entry or
// file, so what a window stores for it follows the one rule of
// platform::desktopEntryIdentifier().
//
// Keyboard: the search field has the focus; Down and Up move in the list
// from there, Return picks the selected application, Escape cancels.
class AppChooser : public QDialog
{
    Q_OBJECT
public:
    AppChooser(const EditorContext &context, const QString &title, QWidget *parent = nullptr);
    ~AppChooser() override;

    // Runs application-modally: the application picked, or none.
    std::optional<AppEntry> runModal();

    // OK: the selected application.
    void clickOK();
    // The file panel: a program file ends the run with it; a file that is no
    // application is refused with the alert over this window, which stays.
    void clickOther();
    void clickCancel();
    // Shows only the applications that matchesSearch() finds by text.
    void setFilter(const QString &text);

    const std::vector<AppEntry> &applications() const { return m_apps; }
    QListWidget *list() const { return m_list; }
    controls::OrvaneTextField *searchField() const { return m_search; }
    controls::OrvaneButton *otherButton() const { return m_otherBtn; }
    controls::OrvaneButton *okButton() const { return m_okBtn; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void endRun(std::optional<AppEntry> app);
    void selectionChanged();

    EditorContext m_context;
    std::vector<AppEntry> m_apps;
    std::optional<AppEntry> m_chosen;
    bool m_running = false;
    QListWidget *m_list = nullptr;
    controls::OrvaneTextField *m_search = nullptr;
    controls::OrvaneButton *m_otherBtn = nullptr;
    controls::OrvaneButton *m_okBtn = nullptr;
    controls::OrvaneButton *m_cancelBtn = nullptr;
};

} // namespace keyactions
