/*
 * Writes values into a fixed ring and reads them back in order of arrival.
 */
#include "engine/HistoryBuf.h"

#include <algorithm>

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
    copyTo(out);
    return out;
}

void HistoryBuf::copyTo(QList<double>& out) const
{
    const qint64 n = std::max<qint64>(count, 0);
    out.resize(n);
    if (n == 0)
        return;
    // Until the ring is full the oldest value sits in slot 0; afterwards it is the one head
    // overwrites next, so head 5 reads 5 to 59, then 0 to 4.
    const qint64 start = count < kCapacity ? 0 : head;
    double* dst = out.data(); // detaches a shared list first
    for (qint64 i = 0; i < n; ++i)
        dst[i] = buf[static_cast<size_t>((start + i) % kCapacity)];
}
