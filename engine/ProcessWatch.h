#pragma once

#include "engine/ProcessList.h"
#include "platform/events/RepeatingTimer.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <optional>

// The machine's processes, fetched from the server's /processes only while a view
// wants them (an open menu, a shown table). Views raise and lower the count; with
// none, nothing is asked and the server reads no processes. Lives on the main thread;
// the fetches and their decoding run on the background pool.
class ProcessWatch : public QObject {
    Q_OBJECT

public:
    // What a view needs: the three busiest by CPU and by memory (the menu), or every
    // process (a table).
    enum class Scope { Top, All };
    static constexpr int topCount = 3;

    // `periodMs` is asked at each start, so it follows the engine's interval.
    ProcessWatch(quint16 port, std::function<qint64()> periodMs, QObject* parent = nullptr);
    ~ProcessWatch() override;

    // Every want() is matched by one release() of the same scope. The first want fetches
    // at once, then once a period; the last release stops and forgets the list.
    void want(Scope scope);
    void release(Scope scope);
    int wanted() const { return top_ + all_; }
    bool isPolling() const { return timer_.isActive(); }
    // A fetch is under way (a tick meanwhile is skipped).
    bool isFetching() const { return inFlight_; }

    // The latest list; none while nobody wants it or before the first answer. For the
    // Top scope alone it holds only the busiest few.
    const std::optional<ProcessList>& list() const { return list_; }

    // Restarts the schedule at the current period (the interval changed).
    void periodChanged();
    // One fetch now, as the timer does.
    void fetch();

Q_SIGNALS:
    // The list was replaced, or forgotten.
    void listChanged();

private:
    void scopeChanged();
    void apply(std::optional<ProcessList>&& list, unsigned generation);

    quint16 port_;
    std::function<qint64()> periodMs_;
    int top_ = 0;
    int all_ = 0;
    // Bumped when the list is forgotten, so a fetch still under way is dropped.
    unsigned generation_ = 0;
    bool inFlight_ = false;
    std::optional<ProcessList> list_;
    RepeatingTimer timer_;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};
