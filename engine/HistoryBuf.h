#pragma once

#include <QList>

#include <array>

// A fixed ring of the last 60 values, each clamped to 0-1.
struct HistoryBuf {
    static constexpr qint64 kCapacity = 60;

    std::array<double, kCapacity> buf{};
    qint64 head = 0;  // slot the next value goes to
    qint64 count = 0; // values held, 0-60

    void push(double x);
    // The held values, oldest first.
    QList<double> samples() const;
    // The same into `out`, reusing its storage unless another list shares it.
    void copyTo(QList<double>& out) const;
};
