#include "qtfilepanels.h"

#include <QFileDialog>
#include <QUrl>

#include "platform/modalruns.h"

namespace platform::native {

namespace {

std::optional<QString> runPanel(const FilePanelOptions &options, QFileDialog::AcceptMode mode, ModalRuns *runs)
{
    // The folder is set on its own: given to the constructor, a folder that
    // is not there would become the dialog's file name.
    QFileDialog dialog(nullptr, options.title);
    if (!options.directory.isEmpty())
        dialog.setDirectory(options.directory);
    const ModalRuns::Scope run(runs, [&dialog] { dialog.reject(); });
    if (run.endedFromOutside())
        return std::nullopt;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!options.allowedSuffixes.isEmpty()) {
        QStringList patterns;
        for (const QString &suffix : options.allowedSuffixes)
            patterns << QStringLiteral("*.") + suffix;
        // No default suffix: a desktop's own dialog (GTK, a portal, KDE's)
        // would get it only after it closed, without asking about the name
        // it makes. The caller adds the suffix and asks about that name.
        dialog.setNameFilter(patterns.join(u' '));
    }
    dialog.setOption(QFileDialog::ReadOnly, !options.canCreateDirectories);
    if (!options.fileName.isEmpty())
        dialog.selectFile(options.fileName);
    if (!options.places.isEmpty()) {
        QList<QUrl> places = dialog.sidebarUrls();
        for (const QString &folder : options.places)
            places << QUrl::fromLocalFile(folder);
        dialog.setSidebarUrls(places);
    }
    if (dialog.exec() != QDialog::Accepted || run.endedFromOutside())
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first();
}

} // namespace

std::optional<QString> QtFilePanels::openFile(const FilePanelOptions &options)
{
    return runPanel(options, QFileDialog::AcceptOpen, m_runs);
}

std::optional<QString> QtFilePanels::saveFile(const FilePanelOptions &options)
{
    return runPanel(options, QFileDialog::AcceptSave, m_runs);
}

} // namespace platform::native
