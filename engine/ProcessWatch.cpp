#include "engine/ProcessWatch.h"

#include "engine/LoopbackExchange.h"
#include "engine/SampleFetch.h"
#include "platform/events/BackgroundPool.h"
#include "platform/events/MainQueue.h"

#include <QPointer>

#include <algorithm>

namespace {

// 5,000 processes take about 650 KB.
constexpr qsizetype kMaxProcessesResponse = 32 * 1024 * 1024;

QByteArray processesRequest(QByteArrayView query)
{
    return "GET /processes" + query.toByteArray() + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
}

std::optional<ProcessList> fetchProcesses(quint16 port, QByteArrayView query)
{
    const auto response = exchangeOnLoopback(port, processesRequest(query), kServerSilenceMs, kServerDeadlineMs,
                                             kMaxProcessesResponse);
    if (!response)
        return std::nullopt;
    const auto body = httpBody(*response);
    if (!body)
        return std::nullopt;
    return decodeProcessList(*body);
}

// The busiest few by CPU and by memory, each process once.
std::optional<ProcessList> fetchTop(quint16 port)
{
    const QByteArray limit = QByteArray::number(ProcessWatch::topCount);
    auto byCpu = fetchProcesses(port, QByteArray("?sort=cpu&limit=" + limit));
    if (!byCpu)
        return std::nullopt;
    const auto byMemory = fetchProcesses(port, QByteArray("?sort=memory&limit=" + limit));
    if (!byMemory)
        return std::nullopt;
    for (const ProcessRow& row : byMemory->rows) {
        if (!std::any_of(byCpu->rows.cbegin(), byCpu->rows.cend(), [&](const ProcessRow& r) { return r.pid == row.pid; }))
            byCpu->rows.append(row);
    }
    return byCpu;
}

} // namespace

ProcessWatch::ProcessWatch(quint16 port, std::function<qint64()> periodMs, QObject* parent)
    : QObject(parent), port_(port), periodMs_(std::move(periodMs))
{
}

ProcessWatch::~ProcessWatch()
{
    alive_->store(false);
}

void ProcessWatch::want(Scope scope)
{
    const bool wasAll = all_ > 0;
    ++(scope == Scope::All ? all_ : top_);
    if (wanted() == 1 || (!wasAll && all_ > 0))
        scopeChanged();
}

void ProcessWatch::release(Scope scope)
{
    int& count = scope == Scope::All ? all_ : top_;
    if (count == 0)
        return;
    --count;
    if (wanted() == 0) {
        timer_.stop();
        ++generation_;
        if (list_) {
            list_.reset();
            Q_EMIT listChanged();
        }
    }
}

void ProcessWatch::scopeChanged()
{
    // A wider scope is fetched at once, not a period later.
    periodChanged();
}

void ProcessWatch::periodChanged()
{
    if (wanted() == 0)
        return;
    timer_.start(static_cast<int>(periodMs_()), this, [this] { fetch(); });
    fetch();
}

void ProcessWatch::fetch()
{
    // One at a time: a slow server makes the list older, not the pool busier.
    if (inFlight_ || wanted() == 0)
        return;
    inFlight_ = true;
    const bool all = all_ > 0;
    const QPointer<ProcessWatch> self(this);
    utilityPool()->start([self, port = port_, all, alive = alive_, generation = generation_] {
        std::optional<ProcessList> list;
        if (alive->load())
            list = all ? fetchProcesses(port, {}) : fetchTop(port);
        runOnMain(self, [list = std::move(list), generation](ProcessWatch* w) mutable {
            w->apply(std::move(list), generation);
        });
    });
}

void ProcessWatch::apply(std::optional<ProcessList>&& list, unsigned generation)
{
    inFlight_ = false;
    // Asked for before the list was let go: dropped, and asked again if someone wants it
    // once more (their first fetch found this one under way).
    if (generation != generation_) {
        fetch();
        return;
    }
    // No answer: no list, rather than an old one that looks current.
    if (!list && !list_)
        return;
    list_ = std::move(list);
    Q_EMIT listChanged();
}
