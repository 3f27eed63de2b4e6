#pragma once

// The moving full scale the network history is drawn against: it jumps above a new
// peak and sinks slowly back, never below 1 MiB/s.
struct NetworkScale {
    static constexpr double kMinPeakBps = 1048576.0;

    double peakBps = kMinPeakBps;

    // Takes the rates of one sample; returns the full scale to draw them against.
    double advance(double upBps, double downBps);
};
