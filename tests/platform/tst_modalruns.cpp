#include <optional>

#include <QTest>

#include "platform/defaultmoderunloop.h"
#include "platform/modalruns.h"
#include "platform/sim/simrunloop.h"

using platform::ModalRuns;
using platform::sim::SimRunLoop;

class TestModalRuns : public QObject
{
    Q_OBJECT
private slots:
    void heldBackWorkWaitsForTheLastRunAndItsCaller();
    void endingClosesRunsInnermostFirstAndRefusesNewOnes();
    void onlyTheOwnersRunsAreEnded();
    void timersDueDuringARunWaitForIt_data();
    void timersDueDuringARunWaitForIt();
    void postedWorkWhoseTurnComesInARunWaitsForIt();
    void heldWorkGoesBeforeTheTimersLoop();
    void manyPensStayWithinTheBound();
    void reportsArrivingAsTheProgramEndsAreDropped();
    void repeatedRequestsAndKeptRepliesStayWithinTheirBounds();
};

// The fault this guards against: work done as the run ends would still run
// under the run's caller, which then touches what that work freed.
void TestModalRuns::heldBackWorkWaitsForTheLastRunAndItsCaller()
{
    SimRunLoop loop;
    ModalRuns runs(&loop);
    QStringList order;
    runs.deliver([&] { order << "outside"; });
    QCOMPARE(order, QStringList { "outside" });
    {
        const ModalRuns::Scope outer(&runs);
        runs.deliver([&] { order << "removal"; });
        {
            const ModalRuns::Scope inner(&runs);
            runs.deliver([&] { order << "report"; });
        }
        loop.drain();
        QCOMPARE(runs.depth(), 1);
        QCOMPARE(order, QStringList { "outside" });
    }
    // The caller of the last run goes on first.
    order << "caller";
    // Delivered with work still waiting: behind it, never before.
    runs.deliver([&] { order << "later"; });
    QCOMPARE(runs.heldBack(), 3);
    loop.drain();
    QCOMPARE(order, (QStringList { "outside", "caller", "removal", "report", "later" }));
    QCOMPARE(runs.heldBack(), 0);

    // Held-back work that opens a run stops the rest until that run ends.
    std::optional<ModalRuns::Scope> opened;
    order.clear();
    {
        const ModalRuns::Scope run(&runs);
        runs.deliver([&] {
            opened.emplace(&runs);
            order << "opens";
        });
        runs.deliver([&] { order << "after it"; });
    }
    loop.drain();
    QCOMPARE(order, QStringList { "opens" });
    opened.reset();
    loop.drain();
    QCOMPARE(order, (QStringList { "opens", "after it" }));
}

void TestModalRuns::endingClosesRunsInnermostFirstAndRefusesNewOnes()
{
    SimRunLoop loop;
    ModalRuns runs(&loop);
    QStringList closed;
    const ModalRuns::Scope outer(&runs, [&] { closed << "outer"; });
    const ModalRuns::Scope inner(&runs, [&] { closed << "inner"; });
    QVERIFY(!inner.endedFromOutside());
    runs.beginEnding();
    runs.beginEnding(); // a second request closes nothing twice
    QCOMPARE(closed, (QStringList { "inner", "outer" }));
    QVERIFY(outer.endedFromOutside());
    QVERIFY(inner.endedFromOutside());
    QVERIFY(runs.isEnding());
    const ModalRuns::Scope late(&runs, [&] { closed << "late"; });
    QVERIFY(late.endedFromOutside());
    QCOMPARE(closed.size(), 2);
}

void TestModalRuns::onlyTheOwnersRunsAreEnded()
{
    ModalRuns runs;
    int window = 0;
    int other = 0;
    QStringList closed;
    std::optional<ModalRuns::Scope> mine;
    std::optional<ModalRuns::Scope> theirs;
    std::optional<ModalRuns::Scope> stray;
    {
        const ModalRuns::Owner owner(&runs, &window);
        mine.emplace(&runs, [&] { closed << "mine"; });
        {
            const ModalRuns::Owner nested(&runs, &other);
            theirs.emplace(&runs, [&] { closed << "theirs"; });
        }
        // Opened inside the window's alert by other code (an import's
        // error alert): not the window's.
        stray.emplace(&runs, [&] { closed << "stray"; });
    }
    const ModalRuns::Scope unowned(&runs, [&] { closed << "unowned"; });
    runs.endRunsOf(&window);
    QCOMPARE(closed, QStringList { "mine" });
    QVERIFY(mine->endedFromOutside());
    QVERIFY(!theirs->endedFromOutside());
    QVERIFY(!stray->endedFromOutside());
    QVERIFY(!unowned.endedFromOutside());
    QVERIFY(!runs.isEnding());
    stray.reset();
    theirs.reset();
    mine.reset();
}

void TestModalRuns::timersDueDuringARunWaitForIt_data()
{
    QTest::addColumn<bool>("repeating");
    QTest::addColumn<double>("openFor"); // seconds the run stays open, from 0
    QTest::addColumn<QString>("cancel"); // "", "cancel", "cancelAll" or "ending", during the run
    QTest::addColumn<QStringList>("during");
    QTest::addColumn<QStringList>("after"); // once the run has ended and its caller gone on

    QTest::newRow("outside a run: at its time")
        << false << 0.0 << "" << QStringList { "timer@1" } << QStringList { "timer@1", "caller", "report" };
    QTest::newRow("one-shot due in the run: after the report held before it")
        << false << 3.0 << "" << QStringList() << QStringList { "caller", "report", "timer@3" };
    QTest::newRow("repeating, due three times in the run: once")
        << true << 3.5 << "" << QStringList() << QStringList { "caller", "report", "timer@3.5" };
    QTest::newRow("cancelled while it waits")
        << false << 3.0 << "cancel" << QStringList() << QStringList { "caller", "report" };
    QTest::newRow("owner's timers cancelled while one waits")
        << true << 3.0 << "cancelAll" << QStringList() << QStringList { "caller", "report" };
    // The program ends once the run has unwound: the device's timer would
    // start work (a firmware step) on the way out.
    QTest::newRow("the program ending while it waits")
        << true << 3.0 << "ending" << QStringList() << QStringList { "caller", "report" };
}

// The fault this guards against: a device's reply, held back by an alert,
// found the exchange's deadline already passed; and a screen check that
// came due behind a held-back removal ran on the service that removal freed.
void TestModalRuns::timersDueDuringARunWaitForIt()
{
    QFETCH(bool, repeating);
    QFETCH(double, openFor);
    QFETCH(QString, cancel);
    QFETCH(QStringList, during);
    QFETCH(QStringList, after);

    SimRunLoop loop;
    ModalRuns runs(&loop);
    platform::RunLoop &timers = runs.defaultModeLoop();
    const int owner = 0;
    QStringList order;
    const auto fired = [&] { order << QStringLiteral("timer@%1").arg(loop.now()); };
    const platform::RunLoop::TimerId id
        = repeating ? timers.repeat(1, &owner, fired) : timers.after(1, &owner, fired);
    if (openFor == 0) {
        loop.advance(1.5);
        QCOMPARE(order, during);
        order << "caller";
        runs.deliver([&] { order << "report"; });
        QCOMPARE(order, after);
        return;
    }
    {
        const ModalRuns::Scope run(&runs);
        loop.advance(0.5);
        runs.deliver([&] { order << "report"; });
        loop.advance(openFor - 0.5);
        QCOMPARE(order, during);
        if (cancel == QLatin1String("cancel"))
            timers.cancel(id);
        else if (cancel == QLatin1String("cancelAll"))
            timers.cancelAll(&owner);
        else if (cancel == QLatin1String("ending"))
            runs.beginEnding();
    }
    order << "caller";
    loop.drain();
    QCOMPARE(order, after);
    // A repeating timer goes on at its own times.
    order.clear();
    loop.advance(1.0);
    QCOMPARE(order.size(), repeating && cancel.isEmpty() ? 1 : 0);
    timers.cancelAll(&owner);
    QCOMPARE(static_cast<platform::DefaultModeRunLoop &>(timers).timerCount(), 0);
}

// Work a device's exchange posts for its next turn (a request's answer)
// whose turn comes inside an alert: it waits, behind what waited before it.
void TestModalRuns::postedWorkWhoseTurnComesInARunWaitsForIt()
{
    SimRunLoop loop;
    ModalRuns runs(&loop);
    QStringList order;
    runs.defaultModeLoop().post([&] { order << "posted"; });
    {
        const ModalRuns::Scope run(&runs);
        runs.deliver([&] { order << "report"; });
        loop.drain();
        QVERIFY(order.isEmpty());
    }
    order << "caller";
    loop.drain();
    QCOMPARE(order, (QStringList { "caller", "report", "posted" }));
    // Outside a run: on the next turn, as ever.
    order.clear();
    runs.defaultModeLoop().post([&] { order << "posted"; });
    QVERIFY(order.isEmpty());
    loop.drain();
    QCOMPARE(order, QStringList { "posted" });
}

// A window parked until the runs unwind, still waiting when the program's
// tracker goes: it goes first, while the timers' loop it cancels on exists.
void TestModalRuns::heldWorkGoesBeforeTheTimersLoop()
{
    struct Parked
    {
        explicit Parked(ModalRuns &runs)
            : runs(runs)
        { }
        ~Parked() { runs.defaultModeLoop().cancelAll(this); }
        ModalRuns &runs;
    };
    SimRunLoop loop;
    auto runs = std::make_unique<ModalRuns>(&loop);
    {
        const ModalRuns::Scope run(runs.get());
        auto parked = std::make_shared<Parked>(*runs);
        runs->deliver([parked] {});
    }
    QCOMPARE(runs->heldBack(), 1);
    runs.reset();
}

// Eight pens in range, read in turn, while a run stays open, a removal and
// a timer coming between their reports: no more than the total waits at
// any time, the oldest reports of all go, and neither the removal nor the
// timer is lost.
void TestModalRuns::manyPensStayWithinTheBound()
{
    SimRunLoop loop;
    ModalRuns runs(&loop);
    constexpr int kPens = 8;
    constexpr int kReadsEach = 1000;
    const char pens[kPens] = {};
    QStringList delivered;
    QTest::ignoreMessage(
        QtInfoMsg, "pen 0: cannot hold every report during an alert: the oldest are dropped");
    for (int pen = 1; pen < kPens; ++pen)
        QTest::ignoreMessage(QtInfoMsg,
            qPrintable(
                QStringLiteral("pen %1: cannot hold every report during an alert: the oldest are dropped")
                    .arg(pen)));
    {
        const ModalRuns::Scope run(&runs);
        for (int n = 0; n < kReadsEach; ++n) {
            for (int pen = 0; pen < kPens; ++pen) {
                const QString report = QStringLiteral("%1:%2").arg(pen).arg(n);
                runs.deliverReport(&pens[pen], QStringLiteral("pen %1").arg(pen),
                    [&delivered, report] { delivered << report; });
            }
            if (n == 10)
                runs.deliver([&] { delivered << QStringLiteral("removal"); });
            if (n == 900)
                runs.defaultModeLoop().after(0, this, [&] { delivered << QStringLiteral("timer"); });
            loop.drain();
            QVERIFY2(runs.heldBack() <= ModalRuns::kHeldInTotal, qPrintable(QString::number(n)));
        }
    }
    loop.drain();
    QCOMPARE(runs.heldBack(), 0);
    QCOMPARE(delivered.size(), ModalRuns::kHeldInTotal);
    // The removal first, then the newest reports of every pen in the order
    // they were read, the timer in its place.
    QStringList expected { QStringLiteral("removal") };
    int read = kPens * kReadsEach - (ModalRuns::kHeldInTotal - 2);
    for (; read < kPens * kReadsEach; ++read) {
        expected << QStringLiteral("%1:%2").arg(read % kPens).arg(read / kPens);
        if (read == kPens * 900 + kPens - 1)
            expected << QStringLiteral("timer");
    }
    QCOMPARE(delivered, expected);
}

// Once the program is ending a report would only move a pen for a driver
// that is going: it is dropped, held or not, while other work still waits;
// at the end what still waits is dropped with it.
void TestModalRuns::reportsArrivingAsTheProgramEndsAreDropped()
{
    SimRunLoop loop;
    ModalRuns runs(&loop);
    const char pen = 0;
    QStringList delivered;
    std::optional<ModalRuns::Scope> run(std::in_place, &runs);
    runs.deliverReport(&pen, QStringLiteral("pen"), [&] { delivered << QStringLiteral("before"); });
    runs.beginEnding();
    QVERIFY(run->endedFromOutside());
    runs.deliver([&] {
        delivered << QStringLiteral("end");
        runs.dropHeld();
    });
    runs.deliverReport(&pen, QStringLiteral("pen"), [&] { delivered << QStringLiteral("after"); });
    runs.deliver([&] { delivered << QStringLiteral("connection after the end"); });
    QCOMPARE(runs.heldBack(), 3);
    run.reset();
    loop.drain();
    QCOMPARE(delivered, (QStringList { "before", "end" }));
    QCOMPARE(runs.heldBack(), 0);
    runs.deliverReport(&pen, QStringLiteral("pen"), [&] { delivered << QStringLiteral("later"); });
    QCOMPARE(delivered.size(), 2);
}

// A peer that repeats a request while an alert is open holds one piece of
// work (the newest request's, in the first one's place); a cancel drops it.
// A reply its client keeps outlives a pen's flood on the same device, and a
// device that floods replies keeps only its newest few.
void TestModalRuns::repeatedRequestsAndKeptRepliesStayWithinTheirBounds()
{
    SimRunLoop loop;
    ModalRuns runs(&loop);
    const char pen = 0;
    QStringList delivered;
    QTest::ignoreMessage(QtInfoMsg, "pen: cannot hold every report during an alert: the oldest are dropped");
    {
        const ModalRuns::Scope run(&runs);
        for (int i = 0; i < 10000; ++i) {
            runs.deliverOnce(QStringLiteral("open a"), [&delivered, i] { delivered << QStringLiteral("a%1").arg(i); });
            runs.deliverOnce(QStringLiteral("open b"), [&delivered, i] { delivered << QStringLiteral("b%1").arg(i); });
            runs.cancelHeld(QStringLiteral("open b"));
        }
        QCOMPARE(runs.heldBack(), 1);
        runs.deliverReport(&pen, QStringLiteral("pen"), [&] { delivered << QStringLiteral("reply"); }, true);
        for (int i = 0; i < 2 * ModalRuns::kHeldInTotal; ++i)
            runs.deliverReport(&pen, QStringLiteral("pen"), [] { });
        QCOMPARE(runs.heldReportsOf(&pen), ModalRuns::kHeldReportsPerSource);
        QCOMPARE(runs.heldBack(), 1 + ModalRuns::kHeldReportsPerSource + 1); // the reply stays
        for (int i = 0; i < 3 * ModalRuns::kKeptReportsPerSource; ++i)
            runs.deliverReport(&pen, QStringLiteral("pen"), [&delivered, i] { delivered << QStringLiteral("kept%1").arg(i); }, true);
        QCOMPARE(runs.heldBack(), 1 + ModalRuns::kHeldReportsPerSource + ModalRuns::kKeptReportsPerSource);
    }
    loop.drain();
    QCOMPARE(delivered.size(), 1 + ModalRuns::kKeptReportsPerSource);
    QCOMPARE(delivered.first(), QStringLiteral("a9999"));
    QCOMPARE(delivered.at(1), QStringLiteral("kept%1").arg(2 * ModalRuns::kKeptReportsPerSource));
    QCOMPARE(runs.heldBack(), 0);
}

QTEST_GUILESS_MAIN(TestModalRuns)
#include "tst_modalruns.moc"
