#pragma once

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QHash>
#include <QString>

namespace platform {

class RunLoop;
class DefaultModeRunLoop;

// The modal runs of a program (an alert, a file panel, the settings
// application's per-key editor): each spins a nested event loop, and its
// caller is still on the stack while it spins. What would change the world
// under that caller (a device matched or removed, its input reports, a quit)
// is handed to deliver(): it runs at once outside a modal run and waits,
// in order, for the last run to end otherwise. It then runs on the next turn
// of the run loop, once the run's caller has seen its answer and gone on.
//
// Each run can be ended from outside with its default answer (an alert's
// button 0, a panel cancelled): when the program ends, or when the window
// that opened it goes. Main thread only.
//
// What waits is bounded: a device's input reports are the one kind of work
// that may go. Past kHeldReportsPerSource reports of one device, or past
// kHeldInTotal pieces of work of any kind, the oldest report goes (the
// device's own, or the oldest of all); removals, connections, timers and the
// program's end are never dropped. Two pens left in range while an alert
// stays open would otherwise add some 400 pieces a second without end.
class ModalRuns
{
public:
    // runLoop: where held-back work goes once the last run ends; without one
    // it runs as the last run ends.
    explicit ModalRuns(RunLoop *runLoop = nullptr);
    ~ModalRuns();
    ModalRuns(const ModalRuns &) = delete;
    ModalRuns &operator=(const ModalRuns &) = delete;

    void setRunLoop(RunLoop *runLoop) { m_runLoop = runLoop; }
    RunLoop *runLoop() const { return m_runLoop; }

    // The run loop for the timers of device services and their firmware
    // objects: the run loop set here, whose timers wait for the modal runs as
    // device events do (DefaultModeRunLoop). Needs the run loop.
    RunLoop &defaultModeLoop();

    // The number of modal runs active now.
    int depth() const { return m_depth; }

    // Marks one modal run of `runs` for its lifetime; nullptr tracks nothing.
    // `close` ends the run with its default answer (it may be called once,
    // while the run spins); a run without it cannot be ended from outside.
    class Scope
    {
    public:
        explicit Scope(ModalRuns *runs, std::function<void()> close = {});
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

        // The run was ended from outside (or should not open at all: the
        // program is ending); its answer is the default one.
        bool endedFromOutside() const { return m_ended; }

    private:
        friend class ModalRuns;
        void end();

        ModalRuns *m_runs;
        std::function<void()> m_close;
        const void *m_owner = nullptr;
        bool m_ended = false;
    };

    // The run opened while it lives, directly by its owner (a window that
    // runs its alerts), belongs to `owner`, for endRunsOf(); runs opened
    // inside that run by other code do not.
    class Owner
    {
    public:
        Owner(ModalRuns *runs, const void *owner);
        ~Owner();
        Owner(const Owner &) = delete;
        Owner &operator=(const Owner &) = delete;

    private:
        ModalRuns *m_runs;
    };

    // The newest reports of one device: about 5 s of a pen in range (some
    // 200 reports a second). An alert left open for an hour would otherwise
    // replay an hour of strokes when it closes; the newest carry the pen's
    // and keys' state as it stands.
    static constexpr int kHeldReportsPerSource = 1024;
    // Everything that waits: the newest reports of four devices, some 200
    // bytes each with their copies, 0.8 MiB in all (bench_heldreports).
    static constexpr int kHeldInTotal = 4 * kHeldReportsPerSource;
    // The reports a device's client keeps (the reply of a request in
    // flight, HidDevice::keepsWhileHeld): never dropped for the bounds
    // above, and bounded on their own, as a device that floods replies must
    // not grow without end either. One is awaited at a time.
    static constexpr int kKeptReportsPerSource = 16;

    // Runs fn now when no modal run is active and nothing waits before it;
    // otherwise queues it behind what waits. Never dropped.
    void deliver(std::function<void()> fn);
    // An input report of `source` (a device; `name` says which in the log
    // line of a drop), delivered as deliver() does, within the bound: past
    // it the oldest reports go, said once per device until none of its
    // reports waits. Once the program is ending it is dropped: it would only
    // move a pen for a driver that is going.
    // `kept`: a report its client keeps (kKeptReportsPerSource).
    void deliverReport(const void *source, const QString &name, std::function<void()> fn, bool kept = false);
    // Work of one kind for one device (`key` names both), delivered as
    // deliver() does; while it waits, a second request of the key replaces
    // the first one's work in its place, so a peer that repeats a request
    // holds one piece of work, not one per request.
    void deliverOnce(const QString &key, std::function<void()> fn);
    // The waiting work of `key`, if any, is dropped.
    void cancelHeld(const QString &key);
    // The number of held-back pieces of work, reports included.
    int heldBack() const { return int(m_held.size()); }
    // The number of held-back reports of source.
    int heldReportsOf(const void *source) const;
    // Drops the held-back reports of a source that goes: another device
    // made at its address later must not be counted with them.
    void dropReportsOf(const void *source);
    // Work handed over now would wait: a run is open, or what waited for
    // the last one has not all run yet.
    bool isHolding() const { return m_depth > 0 || !m_held.empty(); }
    // Ends every open run with its default answer, innermost first, and from
    // now on every new run answers its default at once without opening: the
    // program ends once they have unwound.
    void beginEnding();
    bool isEnding() const { return m_ending; }
    // The program ends now, before what still waits: work queued behind its
    // end is dropped, as the objects it was for are being cleaned up.
    void dropHeld();
    // Ends the open runs that belong to owner, innermost first.
    void endRunsOf(const void *owner);

    // Called each time the last active modal run ends, as it ends.
    void onSettled(std::function<void()> callback) { m_settled = std::move(callback); }

private:
    struct Held
    {
        std::function<void()> fn;
        const void *source = nullptr; // a report's device; nullptr for other work
        quint64 sequence = 0;
        bool kept = false; // a report its client keeps
        QString key; // deliverOnce()'s
    };
    using HeldList = std::list<Held>;
    struct Source
    {
        QString name;
        std::deque<HeldList::iterator> reports; // oldest first
        std::deque<HeldList::iterator> kept; // oldest first
        bool droppedSaid = false;
    };

    void hold(std::function<void()> fn, const void *source, bool kept = false);
    void keepWithinBound(const void *source);
    void dropOldestReport(const void *source, bool kept);
    void forget(HeldList::iterator held);
    void settle();
    void flush();

    RunLoop *m_runLoop = nullptr;
    int m_depth = 0;
    quint64 m_sequence = 0;
    bool m_ending = false;
    bool m_flushPosted = false;
    std::vector<Scope *> m_open; // outermost first
    struct OwnerMark
    {
        const void *owner;
        int depth; // the depth at which the owner opens its run
    };
    std::vector<OwnerMark> m_owners;
    // A list: reports leave it from the middle when the bound is passed.
    HeldList m_held;
    std::unordered_map<const void *, Source> m_sources; // those with reports held
    QHash<QString, HeldList::iterator> m_keyed; // deliverOnce()'s waiting work
    std::function<void()> m_settled;
    // Last: its held-back timers die before the queue that holds them.
    std::unique_ptr<DefaultModeRunLoop> m_defaultMode;
};

} // namespace platform
