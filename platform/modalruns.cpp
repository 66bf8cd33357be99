/*
 * Counts nested modal runs and holds back work handed over while a run is open or earlier work
 * still waits, replaying it in order once the last run ends. All held work sits in one list, and
 * each device's reports are also indexed oldest first by iterators into it, so the oldest report
 * can leave from the middle when a bound is passed. deliverOnce keys point into the same list so a
 * repeat replaces waiting work. Each Scope raises the depth; the outermost one to close calls
 * settle, which posts flush to the run loop, or flushes at once without a loop.
 */
#include "modalruns.h"

#include <algorithm>
#include <utility>

#include "platform/defaultmoderunloop.h"
#include "platform/log.h"
#include "platform/runloop.h"

namespace platform {

ModalRuns::ModalRuns(RunLoop *runLoop)
    : m_runLoop(runLoop)
    , m_defaultMode(std::make_unique<DefaultModeRunLoop>(*this))
{ }

ModalRuns::~ModalRuns()
{
    // What still waits goes while the timers' loop it may cancel on exists.
    dropHeld();
    // Cancels what was scheduled with this as its owner, such as a posted flush.
    if (m_runLoop)
        m_runLoop->cancelAll(this);
}

RunLoop &ModalRuns::defaultModeLoop()
{
    return *m_defaultMode;
}

ModalRuns::Scope::Scope(ModalRuns *runs, std::function<void()> close)
    : m_runs(runs)
    , m_close(std::move(close))
{
    if (!m_runs)
        return;
    // The owner is taken only when its mark was pushed at the current depth. For example, with
    // Owner made at depth 0, the Scope opened next matches and belongs to it; a Scope opened
    // inside that run, at depth 1, gets none.
    if (!m_runs->m_owners.empty() && m_runs->m_owners.back().depth == m_runs->m_depth)
        m_owner = m_runs->m_owners.back().owner;
    ++m_runs->m_depth;
    // A run opened after beginEnding starts out ended, so it answers its default without spinning.
    m_ended = m_runs->m_ending;
    m_runs->m_open.push_back(this);
}

ModalRuns::Scope::~Scope()
{
    if (!m_runs)
        return;
    std::erase(m_runs->m_open, this);
    if (--m_runs->m_depth == 0)
        m_runs->settle();
}

void ModalRuns::Scope::end()
{
    // Calls close at most once, however often the run is ended.
    if (m_ended)
        return;
    m_ended = true;
    if (m_close)
        m_close();
}

ModalRuns::Owner::Owner(ModalRuns *runs, const void *owner)
    : m_runs(runs)
{
    if (m_runs)
        m_runs->m_owners.push_back({ owner, m_runs->m_depth });
}

ModalRuns::Owner::~Owner()
{
    if (m_runs)
        m_runs->m_owners.pop_back();
}

void ModalRuns::deliver(std::function<void()> fn)
{
    if (!isHolding()) {
        fn();
        return;
    }
    hold(std::move(fn), nullptr);
}

void ModalRuns::deliverReport(const void *source, const QString &name, std::function<void()> fn, bool kept)
{
    // Once ending, reports are dropped even when no run is open.
    if (m_ending)
        return;
    if (!isHolding()) {
        fn();
        return;
    }
    Source &held = m_sources[source];
    // The first name given for a device stays for its log line.
    if (held.name.isEmpty())
        held.name = name;
    hold(std::move(fn), source, kept);
}

void ModalRuns::deliverOnce(const QString &key, std::function<void()> fn)
{
    if (!isHolding()) {
        fn();
        return;
    }
    if (const auto it = m_keyed.constFind(key); it != m_keyed.constEnd()) {
        (*it)->fn = std::move(fn);
        return;
    }
    hold(std::move(fn), nullptr);
    // back() is still the new piece, since keepWithinBound(nullptr) drops only reports, and this
    // piece has no source.
    m_held.back().key = key;
    m_keyed.insert(key, std::prev(m_held.end()));
}

void ModalRuns::cancelHeld(const QString &key)
{
    const auto it = m_keyed.find(key);
    if (it == m_keyed.end())
        return;
    const HeldList::iterator held = *it;
    m_keyed.erase(it);
    // Keyed work has no source, so removing the key entry is all forget would do.
    m_held.erase(held);
}

int ModalRuns::heldReportsOf(const void *source) const
{
    const auto it = m_sources.find(source);
    return it == m_sources.end() ? 0 : int(it->second.reports.size());
}

void ModalRuns::hold(std::function<void()> fn, const void *source, bool kept)
{
    // The rising sequence orders reports by age across devices for keepWithinBound.
    m_held.push_back(Held { std::move(fn), source, m_sequence++, kept, QString() });
    if (!source) {
        keepWithinBound(nullptr);
        return;
    }
    Source &held = m_sources[source];
    (kept ? held.kept : held.reports).push_back(std::prev(m_held.end()));
    if (kept) {
        // Kept reports count only against their own cap, never against the per-device or total
        // bound.
        if (int(held.kept.size()) > kKeptReportsPerSource)
            dropOldestReport(source, true);
        return;
    }
    keepWithinBound(source);
}

void ModalRuns::keepWithinBound(const void *source)
{
    if (source && heldReportsOf(source) > kHeldReportsPerSource)
        dropOldestReport(source, false);
    while (m_held.size() > size_t(kHeldInTotal)) {
        // The oldest report of all is the oldest of one device: a few
        // devices at most to compare. Kept reports and other work stay.
        auto oldest = m_sources.end();
        for (auto it = m_sources.begin(); it != m_sources.end(); ++it) {
            if (!it->second.reports.empty()
                && (oldest == m_sources.end()
                    || it->second.reports.front()->sequence < oldest->second.reports.front()->sequence))
                oldest = it;
        }
        if (oldest == m_sources.end())
            return;
        dropOldestReport(oldest->first, false);
    }
}

void ModalRuns::dropOldestReport(const void *source, bool kept)
{
    Source &held = m_sources.at(source);
    if (!held.droppedSaid) {
        held.droppedSaid = true;
        qCInfo(lcPlatform, "%s: cannot hold every report during an alert: the oldest are dropped",
            qPrintable(held.name));
    }
    const HeldList::iterator report = (kept ? held.kept : held.reports).front();
    // forget reads the entry's key and source, so it runs before the erase.
    forget(report);
    m_held.erase(report);
}

void ModalRuns::forget(HeldList::iterator held)
{
    if (!held->key.isEmpty())
        m_keyed.remove(held->key);
    if (!held->source)
        return;
    const auto it = m_sources.find(held->source);
    Q_ASSERT(it != m_sources.end());
    std::deque<HeldList::iterator> &list = held->kept ? it->second.kept : it->second.reports;
    Q_ASSERT(!list.empty() && list.front() == held);
    list.pop_front();
    // The drop is said again should this device's reports pile up anew.
    if (it->second.reports.empty() && it->second.kept.empty())
        m_sources.erase(it);
}

void ModalRuns::dropReportsOf(const void *source)
{
    const auto it = m_sources.find(source);
    if (it == m_sources.end())
        return;
    // Moved out first because erasing the map entry destroys the deques. Reports carry no key, so
    // m_keyed needs no change.
    const std::deque<HeldList::iterator> reports = std::move(it->second.reports);
    const std::deque<HeldList::iterator> kept = std::move(it->second.kept);
    m_sources.erase(it);
    for (const auto &list : { reports, kept }) {
        for (const HeldList::iterator &report : list)
            m_held.erase(report);
    }
}

void ModalRuns::dropHeld()
{
    m_sources.clear();
    m_keyed.clear();
    // m_held is already empty while the held functions are destroyed.
    std::exchange(m_held, {}).clear();
}

void ModalRuns::beginEnding()
{
    m_ending = true;
    endRunsOf(nullptr);
}

void ModalRuns::endRunsOf(const void *owner)
{
    // A copy, innermost first: ending one run lets nothing else open or
    // close here, but the closers are the runs' own code.
    const std::vector<Scope *> open(m_open.rbegin(), m_open.rend());
    for (Scope *scope : open) {
        // An earlier closer may already have closed this run.
        if (std::find(m_open.begin(), m_open.end(), scope) == m_open.end())
            continue;
        if (!owner || scope->m_owner == owner)
            scope->end();
    }
}

void ModalRuns::settle()
{
    // A copy: the callback may set another.
    const std::function<void()> settled = m_settled;
    if (settled)
        settled();
    // The settled callback may have opened a new run, so depth is checked after it.
    if (m_held.empty() || m_depth > 0)
        return;
    if (!m_runLoop) {
        flush();
        return;
    }
    // The run's caller is still on the stack; what waited runs once it has
    // gone on.
    if (!m_flushPosted) {
        m_flushPosted = true;
        // The flag keeps a second close before the flush from posting it twice.
        m_runLoop->after(0, this, [this] { flush(); });
    }
}

void ModalRuns::flush()
{
    // Cleared first so that a run opened and closed by held work can post a new flush.
    m_flushPosted = false;
    // A piece that opens a run of its own stops the rest here; that run's
    // end goes on with them.
    while (m_depth == 0 && !m_held.empty()) {
        std::function<void()> fn = std::move(m_held.front().fn);
        forget(m_held.begin());
        m_held.pop_front();
        // fn is taken out and its entry removed before the call, so it may deliver or cancel work
        // without finding itself. If it opens a run, the loop stops and that run's settle posts
        // the rest.
        fn();
    }
}

} // namespace platform
