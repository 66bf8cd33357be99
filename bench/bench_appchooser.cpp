// The application chooser on a desktop with several hundred applications:
// opening it (every entry of the applications folders read, filtered as the
// desktop's menus filter them, and listed), and narrowing the list at each
// letter typed into its search field (title, generic name, keywords and
// program of every entry). The Time column is per opening and per letter
// typed.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include "keyactions/appchooser.h"
#include "keyactions/appentry.h"
#include "keyactions/editorcontext.h"
#include "keyactions/ovkeycodetransformer.h"
#include "platform/sim/simplatform.h"

namespace {

constexpr int kEntries = 600;

// The user's and the system's applications folders with kEntries entries of
// the shapes the channels write: Debian's with TryExec and translations,
// Flatpak's, Wine's in subfolders; some for another desktop only.
struct InstalledDesktop
{
    InstalledDesktop()
    {
        const QString home = dir.filePath(QStringLiteral("home"));
        const QString system = dir.filePath(QStringLiteral("usr/share"));
        qputenv("XDG_DATA_HOME", home.toUtf8());
        qputenv("XDG_DATA_DIRS", system.toUtf8());
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        for (int i = 0; i < kEntries; ++i) {
            const QByteArray n = QByteArray::number(i);
            QByteArray text = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Program " + n
                + "\nName[de]=Programm " + n + "\nGenericName=Tool " + n + "\nGenericName[de]=Werkzeug " + n
                + "\nComment=Does thing " + n + "\nKeywords=word" + n + ";other;\nKeywords[de]=wort" + n
                + ";andere;\nIcon=program" + n + "\nCategories=Graphics;\n";
            QString path;
            switch (i % 4) {
            case 0:
                text += "Exec=program" + n + " %F\nTryExec=/bin/sh\n";
                path = system + QStringLiteral("/applications/program%1.desktop").arg(i);
                break;
            case 1:
                text += "Exec=/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=program" + n
                    + " org.example.Program" + n + " @@ %F @@\n";
                path = system + QStringLiteral("/applications/org.example.Program%1.desktop").arg(i);
                break;
            case 2:
                text += "Exec=env WINEPREFIX=\"/home/ana/.wine\" wine C:\\\\\\\\Program" + n
                    + ".lnk\nStartupWMClass=program" + n + ".exe\n";
                path = home + QStringLiteral("/applications/wine/Programs/Program %1/Program %1.desktop").arg(i);
                break;
            default:
                text += "Exec=program" + n + "\nOnlyShowIn=" + (i % 8 == 3 ? "GNOME;" : "KDE;") + "\n";
                path = home + QStringLiteral("/applications/program%1.desktop").arg(i);
                break;
            }
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(text);
        }
    }

    QTemporaryDir dir;
};

struct Chooser
{
    platform::sim::SimBus bus;
    platform::sim::SimPlatform sim { bus, QLatin1String(platform::kSettingBundleId) };
    keyactions::OVKeyCodeTransformer transformer { sim.keyboard, sim.strings };
    keyactions::EditorContext context { &sim.platform(), &transformer, {} };

    // A German desktop: the translated names and keywords are searched.
    Chooser() { sim.defaults.setPreferredLanguages({ QStringLiteral("de-DE") }); }
};

void openChooser(benchmark::State &bench)
{
    InstalledDesktop desktop;
    Chooser rig;
    qsizetype listed = 0;
    for (auto _ : bench) {
        keyactions::AppChooser chooser(rig.context, QStringLiteral("Choose"));
        listed = qsizetype(chooser.applications().size());
        benchmark::DoNotOptimize(listed);
    }
    bench.counters["entries"] = kEntries;
    bench.counters["listed"] = double(listed);
}

void typeSearch(benchmark::State &bench)
{
    InstalledDesktop desktop;
    Chooser rig;
    keyactions::AppChooser chooser(rig.context, QStringLiteral("Choose"));
    const QString typed = QStringLiteral("wort12");
    qsizetype at = 0;
    for (auto _ : bench) {
        // One letter more at each step, then from the start again.
        at = at % typed.size() + 1;
        chooser.setFilter(typed.left(at));
    }
    int shown = 0;
    for (int row = 0; row < chooser.list()->count(); ++row)
        shown += chooser.list()->item(row)->isHidden() ? 0 : 1;
    bench.counters["listed"] = double(chooser.applications().size());
    bench.counters["found"] = shown; // by the text of the last step
}

BENCHMARK(openChooser)->Unit(benchmark::kMillisecond);
BENCHMARK(typeSearch)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
