#include "monitor/SystemMonitor.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    SystemMonitor monitor;
    return QApplication::exec();
}
