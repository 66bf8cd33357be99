// The main window through the real application delegate, going through the
// tabs of one device: it keeps one size, so the tab strip stays under the
// pointer, for every model in both languages; renders of one device's tabs.

#include <QTest>
#include <QWidget>

#include "controls/orvanetabview.h"
#include "settings/mainwindowctrl.h"
#include "settings/ovwindow.h"
#include "store/ovmodels.h"
#include "support_settingsapp.h"

using store::Model;

Q_DECLARE_METATYPE(store::Model)

namespace {

// The first column, from the left, where the tab strip's row differs from
// the window's background: the strip's left end.
int stripLeft(const QImage &image, int y)
{
    const QRgb background = image.pixel(0, y);
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) != background)
            return x;
    }
    return -1;
}

} // namespace

class TstMainWindowSize : public QObject
{
    Q_OBJECT
private slots:
    void oneSizeForEveryTab_data();
    void oneSizeForEveryTab();
};

void TstMainWindowSize::oneSizeForEveryTab_data()
{
    QTest::addColumn<Model>("model");
    QTest::addColumn<QStringList>("languages");
    for (const char *language : { "en", "zh-Hans" }) {
        for (const store::ModelRow &row : store::modelRows()) {
            if (row.productName)
                QTest::addRow("%s %s", row.productName, language) << row.model << QStringList { language };
        }
    }
}

void TstMainWindowSize::oneSizeForEveryTab()
{
    QFETCH(Model, model);
    QFETCH(QStringList, languages);

    SettingsApp app({ model }, {}, {}, languages);
    QWidget *window = app.delegate->window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QSize size = window->size();
    controls::OrvaneTabView *tabs = app.delegate->mainWindow().ibTabView();
    // Each tab in turn, and back to the first, whose page is loaded by then.
    const bool render = model == Model::KalverinM && languages.first() == QLatin1String("en");
    int left = -1;
    for (int tab : { settings::kTabPen, settings::kTabMonitor, settings::kTabTablet, settings::kTabBoard,
             settings::kTabAbout, settings::kTabPen }) {
        app.selectTab(tab);
        QCoreApplication::processEvents();
        if (tabs->indexOfSelectedTabViewItem() != tab)
            continue; // a model without express keys
        QVERIFY2(window->size() == size,
            qPrintable(QStringLiteral("tab %1: %2x%3, not %4x%5")
                           .arg(tab)
                           .arg(window->width())
                           .arg(window->height())
                           .arg(size.width())
                           .arg(size.height())));
        if (!render)
            continue;
        const QImage image = window->grab().toImage();
        const int stripY = tabs->mapTo(window, tabs->tabRectForTabViewItem(0).center().toPoint()).y();
        const int x = stripLeft(image, stripY);
        QVERIFY(x > 0);
        if (left < 0)
            left = x;
        QCOMPARE(x, left);
        QVERIFY(saveRender(image, QStringLiteral("mainwindow-size-tab%1").arg(tab)));
    }
}

QTEST_MAIN(TstMainWindowSize)
#include "tst_mainwindowsize.moc"
