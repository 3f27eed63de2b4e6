/*
 * Keeps the latest kCapacity values, clamped to 0..1, in a ring and lists them oldest first.
 */
#include "monitor/HistoryBuf.h"

void HistoryBuf::push(double x)
{
    // !(x > 0) also turns NaN into 0.
    const double clamped = !(x > 0) ? 0.0 : (x > 1 ? 1.0 : x);
    buf[static_cast<size_t>(head)] = clamped;
    head = (head + 1) % kCapacity;
    if (count < kCapacity)
        ++count;
}

QList<double> HistoryBuf::samples() const
{
    QList<double> out;
    if (count <= 0)
        return out;
    // Once the ring is full, head is the next slot to overwrite and so holds the oldest value.
    const qint64 start = count < kCapacity ? 0 : head;
    out.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        out.append(buf[static_cast<size_t>((start + i) % kCapacity)]);
    return out;
}
