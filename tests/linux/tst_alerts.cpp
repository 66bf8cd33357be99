/*
 * Tests the Qt alerts and file panels by answering their modal dialogs from inside the blocking
 * call. whenShown polls every 10 ms for the active modal widget of the asked class, then hands it
 * once to a test lambda that records what it sees and clicks, types or rejects to end the modal
 * loop. Each test arms that hook before the blocking run, openFile or saveFile call, then compares
 * what the lambda recorded with the call's answer. The name filter test needs no dialog: it splits
 * the filter string and matches it with fnmatch.
 */
#include <fnmatch.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/linux/messageboxalerts.h"
#include "platform/linux/qtfilepanels.h"

using namespace platform;
using platform::native::QtAlerts;
using platform::native::QtFilePanels;

namespace {

// Runs `inspect` on the modal dialog once it shows; it answers the dialog.
template<typename Dialog>
void whenShown(std::function<void(Dialog *)> inspect)
{
    // The timer has no parent and deletes itself once it finds the dialog; it must be started
    // before the blocking call, whose modal loop keeps delivering its timeouts.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        // Another modal widget, such as a message box over a file dialog, fails the cast and
        // polling goes on.
        if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            // Stopped before inspect, which may process events itself (as the escape test does),
            // so a later tick cannot run inspect a second time on the same dialog.
            timer->stop();
            timer->deleteLater();
            inspect(dialog);
        }
    });
    timer->start();
}

} // namespace

class TestAlerts : public QObject
{
    Q_OBJECT
private slots:
    // The offscreen platform's own notices are not ours.
    void init()
    {
        // The negative lookahead fails the test on any warning except those starting with the two
        // prefixes.
        QTest::failOnWarning(
            QRegularExpression(QStringLiteral("^(?!QStandardPaths|This plugin does not support propagateSizeHints).*")));
    }
    void alertAnswersThePressedButton_data();
    void alertAnswersThePressedButton();
    void escapeAndCloseAnswerNothingWithSeveralButtons();
    void filePanels_data();
    void filePanels();
    void folderNameIsNoFileName_data();
    void folderNameIsNoFileName();
    void nameFilterTakesAnyCase_data();
    void nameFilterTakesAnyCase();
};

void TestAlerts::alertAnswersThePressedButton_data()
{
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("press"); // -1: Return (the default button)
    QTest::addColumn<int>("answer");

    QTest::newRow("second of three") << QStringList{"Update", "Later", "Cancel"} << 1 << 1;
    QTest::newRow("last of three") << QStringList{"Update", "Later", "Cancel"} << 2 << 2;
    QTest::newRow("return is the first") << QStringList{"Update", "Later"} << -1 << 0;
    // With no buttons the box still shows one button of its own, and pressing Return on it answers
    // 0.
    QTest::newRow("no buttons is OK") << QStringList() << -1 << 0;
}

void TestAlerts::alertAnswersThePressedButton()
{
    QFETCH(QStringList, buttons);
    QFETCH(int, press);
    QFETCH(int, answer);

    QStringList seen;
    bool modal = false;
    QString texts;
    // Captured by reference: the lambda runs inside run()'s modal loop, before run returns, so the
    // locals are still alive.
    whenShown<QMessageBox>([&](QMessageBox *box) {
        modal = box->windowModality() == Qt::ApplicationModal;
        texts = box->text() + QLatin1Char('|') + box->informativeText();
        for (QAbstractButton *button : box->buttons())
            seen << button->text();
        // The first given button is the default, which is what Return presses in the third row.
        if (!buttons.isEmpty())
            QCOMPARE(box->defaultButton()->text(), buttons.first());
        if (press >= 0)
            box->buttons().at(press)->click();
        else
            QTest::keyClick(box, Qt::Key_Return);
    });
    // The answer is the index in the given list of the clicked button, e.g. clicking "Later" of
    // Update, Later, Cancel answers 1.
    QCOMPARE(QtAlerts().run(QStringLiteral("Title"), QStringLiteral("Message"), buttons), answer);
    QVERIFY(modal);
    QCOMPARE(texts, QStringLiteral("Title|Message"));
    if (!buttons.isEmpty())
        QCOMPARE(seen, buttons);
    else
        QCOMPARE(seen.size(), 1);
}

// With two buttons neither Escape nor close() ends the box; only clicking "B" does, answering its
// index 1.
void TestAlerts::escapeAndCloseAnswerNothingWithSeveralButtons()
{
    bool stillOpen = false;
    whenShown<QMessageBox>([&](QMessageBox *box) {
        QTest::keyClick(box, Qt::Key_Escape);
        box->close();
        // Lets the close request be handled before visibility is read.
        QApplication::processEvents();
        stillOpen = box->isVisible();
        box->buttons().at(1)->click();
    });
    QCOMPARE(QtAlerts().run(QStringLiteral("Title"), QString(), {"A", "B"}), 1);
    QVERIFY(stillOpen);
}

void TestAlerts::filePanels_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("name"); // empty: cancel
    QTest::addColumn<QString>("expectedName");

    QTest::newRow("open") << false << "a.plist" << "a.plist";
    QTest::newRow("open cancelled") << false << "" << "";
    // A save panel answers the name it asked about, as a desktop's own
    // dialog does: the caller adds the suffix and asks about that name.
    QTest::newRow("save answers the typed name") << true << "export" << "export";
    // With a.plist present, typing "a" must answer "a" with no replace question, so the panel adds
    // no suffix to the name.
    QTest::newRow("save answers the typed name, the full name taken") << true << "a" << "a";
    QTest::newRow("save keeps a given suffix") << true << "b.plist" << "b.plist";
    QTest::newRow("save cancelled") << true << "" << "";
}

void TestAlerts::filePanels()
{
    QFETCH(bool, save);
    QFETCH(QString, name);
    QFETCH(QString, expectedName);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The existing file is what a replace question would be asked about.
    QFile existing(dir.filePath(QStringLiteral("a.plist")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();

    const FilePanelOptions options{QStringLiteral("Export"), dir.path(), {QStringLiteral("plist")}, false, {}, {}};
    QString title, directory;
    QStringList filters;
    bool modal = false, readOnly = false;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    whenShown<QFileDialog>([&](QFileDialog *dialog) {
        title = dialog->windowTitle();
        directory = dialog->directory().path();
        filters = dialog->nameFilters();
        modal = dialog->windowModality() == Qt::ApplicationModal;
        readOnly = dialog->testOption(QFileDialog::ReadOnly);
        mode = dialog->acceptMode();
        if (name.isEmpty()) {
            dialog->reject();
        } else {
            // Typed as a user would: selectFile() leaves the name field alone
            // once it has the focus, which the offscreen platform gives it at
            // an unpredictable moment.
            auto *field = dialog->template findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(field);
            field->setText(name);
            static_cast<QDialog *>(dialog)->accept();
        }
    });
    // A question whether to replace a file: noted, and answered yes.
    QStringList questions;
    // A second poller that stays on for the whole call and says Yes to any replace question; any
    // question it saw makes the check below fail.
    QTimer questionWatch;
    questionWatch.setInterval(10);
    QObject::connect(&questionWatch, &QTimer::timeout, [&questions] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            questions << box->text();
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->reject();
        }
    });
    questionWatch.start();
    QtFilePanels panels;
    const auto chosen = save ? panels.saveFile(options) : panels.openFile(options);
    QCOMPARE(questions, QStringList());
    QCOMPARE(title, QStringLiteral("Export"));
    QCOMPARE(directory, dir.path());
    // Each letter of the suffix becomes a bracket pair of both cases, "plist" giving
    // "*.[pP][lL][iI][sS][tT]", so a case-sensitive matcher still takes any case.
    QCOMPARE(filters, QStringList{QStringLiteral("*.[pP][lL][iI][sS][tT]")});
    QVERIFY(modal);
    QVERIFY(readOnly);
    QCOMPARE(mode, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A cancelled panel answers nothing; an accepted one answers the typed name inside the
    // starting folder.
    QCOMPARE(chosen.has_value(), !expectedName.isEmpty());
    if (chosen)
        QCOMPARE(*chosen, dir.filePath(expectedName));
}

void TestAlerts::folderNameIsNoFileName_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
}

// A starting folder that is not there starts the panel with no file name, not
// with the folder's: Return would otherwise write or open a file of that name.
void TestAlerts::folderNameIsNoFileName()
{
    QFETCH(bool, save);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // "Documents" does not exist in the fresh temporary folder.
    const FilePanelOptions options{QStringLiteral("Export"), dir.filePath(QStringLiteral("Documents")),
                                   {QStringLiteral("plist")}, false, {}, {}};
    // Starts as text the name field cannot hold, so a dialog that never shows, or has no name
    // field, fails the comparison.
    QString offered = QStringLiteral("not shown");
    whenShown<QFileDialog>([&](QFileDialog *dialog) {
        auto *field = dialog->template findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        offered = field ? field->text() : QStringLiteral("no name field");
        dialog->reject();
    });
    QtFilePanels panels;
    QCOMPARE(save ? panels.saveFile(options) : panels.openFile(options), std::nullopt);
    QCOMPARE(offered, QString());
}

void TestAlerts::nameFilterTakesAnyCase_data()
{
    QTest::addColumn<QStringList>("suffixes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listed");

    const QStringList settings{QStringLiteral("ovcfg")};
    QTest::newRow("as exported") << settings << "mine.ovcfg" << true;
    QTest::newRow("in capitals") << settings << "CAPS.OVCFG" << true;
    QTest::newRow("in mixed case") << settings << "Mine.OvCfg" << true;
    // The pattern must end the name, so an extra ".bak" after the suffix is not listed.
    QTest::newRow("another suffix") << settings << "mine.ovcfg.bak" << false;
    QTest::newRow("a shorter suffix") << settings << "mine.ovcf" << false;
    // The pattern needs a dot before the suffix, so a bare "ovcfg" does not match.
    QTest::newRow("no suffix") << settings << "ovcfg" << false;
    const QStringList firmware{QStringLiteral("bin"), QStringLiteral("hex2")};
    QTest::newRow("firmware in capitals") << firmware << "FW.BIN" << true;
    // The suffix "hex2" has a digit, which has no upper or lower case; "fw.HEX2" must still match.
    QTest::newRow("a digit in the suffix") << firmware << "fw.HEX2" << true;
}

// The filter as a desktop's dialog receives it: GTK's splits it at spaces
// and matches each pattern case-sensitively, as fnmatch does.
void TestAlerts::nameFilterTakesAnyCase()
{
    QFETCH(QStringList, suffixes);
    QFETCH(QString, name);
    QFETCH(bool, listed);

    // One pattern per suffix, joined by spaces, as the size check below demands.
    const QStringList patterns = native::filePanelNameFilter(suffixes).split(u' ');
    QCOMPARE(patterns.size(), suffixes.size());
    bool matched = false;
    for (const QString &pattern : patterns)
        matched = matched || fnmatch(qPrintable(pattern), qPrintable(name), 0) == 0;
    QCOMPARE(matched, listed);
}

QTEST_MAIN(TestAlerts)
#include "tst_alerts.moc"
