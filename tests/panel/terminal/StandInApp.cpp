// Stands in for Brimlo's app around a TerminalStatusItem on stdin and stdout:
// a label that changes every few ticks (and is set again unchanged in between)
// and a quick-stats menu built afresh on every right click, as the menu bar
// owner does. The process tests drive it through a pseudo-terminal or a pipe.
//
//   --exit-after-label       leaves through exit() without tearing anything down
//   --terminate-after-label  leaves through std::terminate (an uncaught exception)
//   --warn-after-label       prints a Qt warning from a worker thread once the line is up
//   --still                  the label never changes (it is set again, unchanged)

#include "panel/terminal/TerminalStatusItem.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <exception>
#include <memory>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();

    auto item = std::make_unique<TerminalStatusItem>();
    int tick = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, item.get(), [&] {
        const bool still = args.contains(QStringLiteral("--still"));
        item->setTitle(QStringLiteral("CPU %1%  \u2193 1.2 MB/s").arg(still ? 0 : tick / 3));
        ++tick;
        if (tick == 3 && args.contains(QStringLiteral("--exit-after-label")))
            std::exit(3);
        if (tick == 3 && args.contains(QStringLiteral("--terminate-after-label")))
            std::terminate();
        if (tick == 3 && args.contains(QStringLiteral("--warn-after-label"))) {
            QThread* worker = QThread::create([] { qWarning("a warning from a worker"); });
            QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
            worker->start();
        }
    });
    timer.start(100);

    QObject::connect(item.get(), &StatusItem::action, item.get(), [&] {
        if (item->currentEvent() != StatusRequest::ContextMenu)
            return;
        auto* menu = new QMenu;
        for (const char* line : {"CPU  12.5%", "GPU  3.0%", "CPU 48\u00b0  GPU 41\u00b0", "RAM  7.1 / 16 GB", "Power  9 W"})
            menu->addAction(QString::fromUtf8(line))->setEnabled(false);
        // As the menu bar's owner does: no commands where nothing can be chosen.
        if (item->menuItemsCanBeChosen()) {
            menu->addSeparator();
            QObject::connect(menu->addAction(QStringLiteral("Quit Brimlo")), &QAction::triggered, &app,
                             &QCoreApplication::quit);
        }
        item->setMenu(menu);
        item->performClick();
    });
    QObject::connect(item.get(), &StatusItem::menuClosed, item.get(), [&] {
        if (QMenu* menu = item->menu())
            menu->deleteLater();
        item->setMenu(nullptr);
    });

    const int status = QApplication::exec();
    item.reset();
    return status;
}
