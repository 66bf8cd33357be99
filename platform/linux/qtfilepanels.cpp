#include "qtfilepanels.h"

#include <QFileDialog>
#include <QUrl>

#include "platform/modalruns.h"

namespace platform::native {

QString filePanelTitle(const FilePanelOptions &options, bool save)
{
    if (!options.title.isEmpty())
        return options.title;
    // Qt's own dialog names itself so when it is given no title, but only
    // once its widgets exist: a desktop's dialog (GTK's, a portal's) would
    // open untitled.
    return save ? QFileDialog::tr("Save As") : QFileDialog::tr("Open");
}

QString filePanelNameFilter(const QStringList &suffixes)
{
    // One pattern per suffix that takes it in any case ("*.[oO][vV]..."):
    // GTK's dialog matches its patterns case-sensitively, and a file that
    // was saved as "CAPS.OVCFG" is one of ours all the same. Characters
    // without two cases stay as they are.
    QStringList patterns;
    for (const QString &suffix : suffixes) {
        QString pattern = QStringLiteral("*.");
        for (const QChar c : suffix) {
            const QChar lower = c.toLower();
            const QChar upper = c.toUpper();
            if (lower == upper)
                pattern += c;
            else
                pattern += QLatin1Char('[') + lower + upper + QLatin1Char(']');
        }
        patterns << pattern;
    }
    return patterns.join(u' ');
}

namespace {

std::optional<QString> runPanel(const FilePanelOptions &options, QFileDialog::AcceptMode mode, ModalRuns *runs)
{
    // The folder is set on its own: given to the constructor, a folder that
    // is not there would become the dialog's file name.
    QFileDialog dialog(nullptr, filePanelTitle(options, mode == QFileDialog::AcceptSave));
    if (!options.directory.isEmpty())
        dialog.setDirectory(options.directory);
    const ModalRuns::Scope run(runs, [&dialog] { dialog.reject(); });
    if (run.endedFromOutside())
        return std::nullopt;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!options.allowedSuffixes.isEmpty()) {
        // No default suffix: a desktop's own dialog (GTK, a portal, KDE's)
        // would get it only after it closed, without asking about the name
        // it makes. The caller adds the suffix and asks about that name.
        dialog.setNameFilter(filePanelNameFilter(options.allowedSuffixes));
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
