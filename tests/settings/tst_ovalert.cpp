/*
 * Tests the settings application's alert dialog: which informative text it shows, how a modal run
 * ends by OK, Escape or Cancel, and how a sheet run returns at once. Each modal test schedules a
 * single-shot timer that acts on the dialog once its run's event loop is going. Some also schedule
 * a five-second guard that clicks OK, so a broken path fails instead of hanging. ModalRuns counts
 * the depth of modal runs in progress, and a sheet leaves that count unchanged.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/stringtable.h"
#include "settings/modalruns.h"
#include "settings/ovalert.h"
#include "support_alertcatcher.h"

using settings::OVAlert;

namespace {
// A fresh English string table; the data function and each test build their own from it.
platform::StringTable englishStrings()
{
    return platform::StringTable({ QStringLiteral("en") });
}
} // namespace

class TestOVAlert : public QObject
{
    Q_OBJECT

private slots:
    void informativeText_data();
    void informativeText();
    void modalRunWaitsForOK();
    void escapeEndsModalRun();
    void sheetReturnsAtOnce();
    void questionAnswers_data();
    void questionAnswers();
};

void TestOVAlert::informativeText_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("shown");

    // The layout's own text, which is expected whenever no non-empty text has been set.
    const QString layoutText = englishStrings().text(QStringLiteral("OVS_AL_IT"));
    QTest::newRow("none set: the layout's text") << QStringList() << layoutText;
    QTest::newRow("empty keeps the layout's text") << QStringList { QString() } << layoutText;
    QTest::newRow("a text replaces it") << QStringList { QStringLiteral("Cannot import.") }
                                        << QStringLiteral("Cannot import.");
    QTest::newRow("a later empty text keeps the earlier one")
        << QStringList { QStringLiteral("First"), QString() } << QStringLiteral("First");
}

void TestOVAlert::informativeText()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, shown);

    const platform::StringTable strings = englishStrings();
    // Guards the rows: an empty expected text would let an unset label pass.
    QVERIFY(!shown.isEmpty());
    // Whatever layout name a caller gives, the alert has its one layout.
    OVAlert alert(strings, QStringLiteral("SomethingElse"));
    for (const QString &text : texts)
        alert.setInformativeText(text);
    QCOMPARE(alert.ibITF()->text(), shown);
    QCOMPARE(alert.titleText(), QStringLiteral("Orvane Tablet"));
}

void TestOVAlert::modalRunWaitsForOK()
{
    const platform::StringTable strings = englishStrings();
    settings::ModalRuns runs;
    OVAlert alert(strings);
    alert.setModalRuns(&runs);
    alert.setInformativeText(QStringLiteral("Cannot import."));
    bool shownDuringRun = false;
    int depthDuringRun = -1;
    // Fires after runModal has entered its loop, so it sees the alert visible, active as the modal
    // widget and counted at depth 1; its click is what ends the run.
    QTimer::singleShot(20, &alert, [&] {
        shownDuringRun = alert.isVisible() && QApplication::activeModalWidget() == &alert;
        depthDuringRun = runs.depth();
        alert.okButton()->click();
    });
    alert.runModal();
    QVERIFY(shownDuringRun);
    QCOMPARE(depthDuringRun, 1);
    QVERIFY(!alert.isVisible());
    // The depth falls back to 0 once runModal has returned.
    QCOMPARE(runs.depth(), 0);
    QVERIFY(!alert.isSheet());
}

void TestOVAlert::escapeEndsModalRun()
{
    const platform::StringTable strings = englishStrings();
    OVAlert alert(strings);
    QTimer::singleShot(20, &alert, [&] { QTest::keyClick(&alert, Qt::Key_Escape); });
    // A guard, so a broken Escape fails here instead of waiting for ever.
    bool guardFired = false;
    QTimer::singleShot(5000, &alert, [&] {
        guardFired = true;
        alert.clickOK();
    });
    alert.runModal();
    // The Escape at 20 ms should end the run long before the guard at 5000 ms, so a fired guard
    // means Escape did not close the alert.
    QVERIFY(!guardFired);
    QVERIFY(!alert.isVisible());
}

void TestOVAlert::sheetReturnsAtOnce()
{
    const platform::StringTable strings = englishStrings();
    QWidget window;
    window.resize(400, 300);
    window.show();
    settings::ModalRuns runs;
    auto *alert = new OVAlert(strings, QString());
    alert->setModalRuns(&runs);
    alert->setInformativeText(QStringLiteral("Refused."));
    alert->runModalSheetForWindow(&window);
    // The caller goes on at once, with the parent window blocked by the sheet.
    QVERIFY(alert->isSheet());
    QVERIFY(alert->isVisible());
    QCOMPARE(alert->parentWidget(), &window);
    QCOMPARE(alert->windowModality(), Qt::WindowModal);
    QCOMPARE(QApplication::activeModalWidget(), alert);
    // A sheet is not a modal run: ModalRuns stays at 0 while it is shown and the caller has
    // already gone on.
    QCOMPARE(runs.depth(), 0);

    alert->clickOK();
    QVERIFY(!alert->isVisible());
    // Closing the sheet by OK leaves no modal widget active.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    delete alert;
}

void TestOVAlert::questionAnswers_data()
{
    QTest::addColumn<bool>("question");
    QTest::addColumn<QString>("press"); // a button's object name, or "Escape"
    QTest::addColumn<bool>("answer");
    QTest::newRow("question, OK") << true << "ibOK" << true;
    QTest::newRow("question, Cancel") << true << "ibCancel" << false;
    QTest::newRow("question, Escape") << true << "Escape" << false;
    // Without setQuestion there is no Cancel button, and Escape answers true, just like OK.
    QTest::newRow("alert, Escape is OK") << false << "Escape" << true;
}

void TestOVAlert::questionAnswers()
{
    QFETCH(bool, question);
    QFETCH(QString, press);
    QFETCH(bool, answer);

    const platform::StringTable strings = englishStrings();
    OVAlert alert(strings);
    if (question)
        alert.setQuestion(QStringLiteral("Replace"), QStringLiteral("Cancel"));
    // Only setQuestion adds the Cancel button; a plain alert has none.
    QCOMPARE(alert.cancelButton() != nullptr, question);
    if (question) {
        QCOMPARE(alert.okButton()->text(), QStringLiteral("Replace"));
        QCOMPARE(alert.cancelButton()->text(), QStringLiteral("Cancel"));
    }
    // A button is looked up by its object name among the alert's children, so the rows' names must
    // match the layout's.
    QTimer::singleShot(20, &alert, [&] {
        if (press == QLatin1String("Escape"))
            QTest::keyClick(&alert, Qt::Key_Escape);
        else
            alert.findChild<QPushButton *>(press)->click();
    });
    bool guardFired = false;
    QTimer::singleShot(5000, &alert, [&] {
        guardFired = true;
        alert.clickOK();
    });
    // runModal returns the answer: true for OK, false for Cancel or for Escape on a question.
    QCOMPARE(alert.runModal(), answer);
    QVERIFY(!guardFired);
    QVERIFY(!alert.isVisible());
}

QTEST_MAIN(TestOVAlert)
#include "tst_ovalert.moc"
