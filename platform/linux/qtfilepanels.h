#pragma once

#include "platform/alerts.h"

namespace platform {
class ModalRuns;
}

namespace platform::native {

// The title a panel shows: the one given, else the one Qt's own dialog
// shows without one ("Open", "Save As"), which a desktop's dialog gets too.
QString filePanelTitle(const FilePanelOptions &options, bool save);
// The name filter of allowed suffixes, a pattern per suffix that matches it
// in any case, as every dialog reads its patterns: "*.[pP][lL][iI][sS][tT]".
QString filePanelNameFilter(const QStringList &suffixes);

// Open and save panels as application-modal file dialogs: Qt's own, or the
// desktop's where its platform theme offers one. Allowed suffixes become the
// name filter (filePanelNameFilter); a save panel answers the name it asked about,
// without a suffix added. Without canCreateDirectories the dialog
// offers no new folder. Each panel is a modal run of `runs`: ended from
// outside it is cancelled, and while the program ends it is cancelled
// without showing.
class QtFilePanels : public FilePanels
{
public:
    explicit QtFilePanels(ModalRuns *runs = nullptr)
        : m_runs(runs)
    {
    }
    std::optional<QString> openFile(const FilePanelOptions &options) override;
    std::optional<QString> saveFile(const FilePanelOptions &options) override;

private:
    ModalRuns *m_runs;
};

} // namespace platform::native
