#include "platform/NetworkCounters.h"

#include <QFile>
#include <QList>

NetworkBytes parseProcNetDev(const QByteArray& text)
{
    NetworkBytes sum;
    // Two header lines, then "  name: rx_bytes rx_packets ... tx_bytes ...".
    // Long names leave no space after the colon.
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        if (name.isEmpty() || name == "lo")
            continue;
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        if (fields.size() < 9)
            continue;
        bool rxOk = false;
        bool txOk = false;
        const std::uint64_t rx = fields[0].toULongLong(&rxOk);
        const std::uint64_t tx = fields[8].toULongLong(&txOk);
        if (!rxOk || !txOk)
            continue;
        sum.rx += rx;
        sum.tx += tx;
    }
    return sum;
}

NetworkBytes readNetworkBytes(const QString& procRoot)
{
    // /proc files report size 0, so read until the end rather than by size.
    QFile file(procRoot + QStringLiteral("/net/dev"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseProcNetDev(file.readAll());
}
