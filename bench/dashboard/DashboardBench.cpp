// Repainting the whole dashboard (every card with a full 60-point sparkline) and the
// redraw one sample causes: the model rebuild plus that repaint.
#include "views/dashboard/DashboardView.h"
#include "views/dashboard/MetricCard.h"
#include "views/dashboard/Sparkline.h"
#include "engine/SystemMonitor.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// Serves the recorded sample with figures that move, so every sparkline has a shape.
class MovingSampleServer : public QTcpServer {
public:
    MovingSampleServer()
    {
        QFile f(QStringLiteral(BRIMLO_SOURCE_DIR "/tests/engine/fixtures/sample.json"));
        f.open(QIODevice::ReadOnly);
        sample_ = QJsonDocument::fromJson(f.readAll()).object();
        // Port 0 lets the system pick a free one, which Dashboard reads back through serverPort().
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    // No length is sent: under HTTP/1.0 the closing of the connection below marks
                    // the end of the body.
                    s->write("HTTP/1.0 200 OK\r\n\r\n" + next());
                    s->disconnectFromHost();
                });
            }
        });
    }

private:
    QByteArray next()
    {
        // w swings between 0 and 1, and one wave takes 8π, about 25 requests, so 60 polls hold a
        // little over two waves. On the first request step_ is 1, sin(0.25) is about 0.247 and w
        // about 0.624, which makes cpu_usage_pct about 0.474.
        const double w = 0.5 + 0.5 * std::sin(++step_ / 4.0);
        QJsonObject o = sample_;
        o[QStringLiteral("cpu_usage_pct")] = 0.1 + 0.6 * w;
        o[QStringLiteral("ecpu_usage")] = QJsonArray{900 + 1800 * w, 0.1 + 0.8 * w};
        // Runs against the line above: as w goes from 0 to 1, this share falls from 0.9 to 0.1
        // while the other rises from 0.1 to 0.9, so the curves differ.
        o[QStringLiteral("pcpu_usage")] = QJsonArray{1200 + 2800 * (1 - w), 0.9 - 0.8 * w};
        o[QStringLiteral("gpu_usage")] = QJsonArray{338 + 1100 * w, w};
        o[QStringLiteral("cpu_power")] = 1 + 25 * w;
        o[QStringLiteral("gpu_power")] = 0.2 + 15 * (1 - w);
        o[QStringLiteral("ane_power")] = 6 * w;
        o[QStringLiteral("sys_power")] = 8 + 50 * w;
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }

    QJsonObject sample_;
    int step_ = 0;
};

// The member order matters: members are destroyed in reverse, so the view goes before the monitor
// it was built on, and the monitor before the server it polls.
struct Dashboard {
    QTemporaryDir dir;
    MovingSampleServer server;
    std::unique_ptr<SystemMonitor> monitor;
    std::unique_ptr<DashboardView> view;

    Dashboard()
    {
        MonitorConfig config;
        config.port = server.serverPort();
        // Both paths lie in the temporary directory, so the monitor is not pointed at the user's
        // own home.
        config.bundlePath = dir.filePath(QStringLiteral("Brimlo.app"));
        config.homePath = dir.path();
        monitor = std::make_unique<SystemMonitor>(config);
        // Polls one at a time and waits for each to finish, to fill the histories with 60 values.
        // The signal is connected before poll(), so a poll that finishes later cannot be missed.
        for (int i = 0; i < 60; ++i) {
            QEventLoop loop;
            QObject::connect(monitor.get(), &SystemMonitor::pollFinished, &loop, &QEventLoop::quit);
            // Ends the wait after five seconds if no answer comes. The loop is the timer's
            // context, so a leftover timer goes with it.
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            monitor->poll();
            loop.exec();
        }
        view = std::make_unique<DashboardView>(monitor.get(), nullptr);
        view->resize(820, 570);
        view->show();
        QCoreApplication::processEvents();
        view->refresh();
    }
};

// Made on first use, destroyed before the application object.
std::unique_ptr<Dashboard> theDashboard;

Dashboard& dashboard()
{
    // Built before the caller's timed loop starts, so the 60 polls are not measured, and shared by
    // the benchmarks that follow.
    if (!theDashboard)
        theDashboard = std::make_unique<Dashboard>();
    return *theDashboard;
}

void BM_RepaintWholeDashboard(benchmark::State& state)
{
    Dashboard& d = dashboard();
    // A poll that timed out can leave the history short. Marked as skipped before the loop, the
    // benchmark runs no iteration and reports the error instead of a misleading time.
    if (d.monitor->cpuHistory().size() != 60)
        state.SkipWithError("histories are not full");
    QImage image(d.view->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        d.view->render(&painter);
    }
}

// A new sample: every card gets new figures and a history moved on by one value (the
// bars slide without animation here: the view is offscreen for the painter).
void BM_OneSampleRedraw(benchmark::State& state)
{
    Dashboard& d = dashboard();
    QImage image(d.view->size(), QImage::Format_ARGB32_Premultiplied);
    // Both sets of models are made ahead, so the timed loop holds only setModel() and the
    // painting.
    QList<CardModel> now, next;
    for (MetricCard* card : d.view->cards()) {
        now << card->model();
        CardModel moved = card->model();
        // The extra space makes the text differ from the current one without changing the figure
        // shown.
        moved.value += QLatin1Char(' ');
        moved.progress = 1 - moved.progress;
        // takeFirst() needs a non-empty list. Moving the oldest value to the end shifts the curve
        // by one and keeps its length: 1, 2, 3 becomes 2, 3, 1.
        if (moved.history && !moved.history->isEmpty())
            moved.history->append(moved.history->takeFirst());
        next << moved;
    }
    bool flip = false;
    for (auto _ : state) {
        // Switches on every pass, starting with the changed models, so a card is not handed the
        // same model twice in a row.
        flip = !flip;
        for (qsizetype i = 0; i < now.size(); ++i)
            d.view->cards()[i]->setModel(flip ? next[i] : now[i]);
        QPainter painter(&image);
        d.view->render(&painter);
    }
}

// The parts, to see where a repaint's time goes.
void BM_PaintOneSparkline(benchmark::State& state)
{
    Dashboard& d = dashboard();
    QImage image(130, 24, QImage::Format_ARGB32_Premultiplied);
    const QList<double> data = d.monitor->cpuHistory();
    for (auto _ : state) {
        // The image is reused, so without clearing it each pass would paint over the curves before
        // it.
        image.fill(Qt::transparent);
        Sparkline::paint(image, data, QColor(0, 199, 190));
    }
}

void BM_PaintOneCard(benchmark::State& state)
{
    Dashboard& d = dashboard();
    MetricCard* card = d.view->cards().first();
    QImage image(card->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        card->render(&painter);
    }
}

} // namespace

BENCHMARK(BM_PaintOneSparkline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintOneCard)->Unit(benchmark::kMicrosecond);
// Runs five times and reports only the aggregates, such as mean and deviation, which are steadier
// than a single run.
BENCHMARK(BM_RepaintWholeDashboard)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OneSampleRedraw)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, because the platform plugin is loaded
    // there. A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // Sends configuration files to a temporary directory, declared before the application so that
    // it is removed after it.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // As a global, the dashboard would otherwise be destroyed after main() returns, when the
    // QApplication its widgets need is gone.
    theDashboard.reset();
    return 0;
}
