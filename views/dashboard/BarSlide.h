#pragma once

#include <QtGlobal>

// The fill's drawn width in quarter pixels: finer steps than that are not worth a frame.
int fillQuarters(int trackWidth, double progress);

// Where a bar's fill stands `elapsedMs` into its slide from `from` to `to` (eased in and
// out over `durationMs`), and how long until the drawn fill next moves by a quarter
// pixel (at most one frame in 16 ms). A slide too small to see is over at once: no frame, no timer. `done` once
// the fill stands at `to`.
struct SlideFrame {
    double progress;
    int nextInMs;
    bool done;
};
SlideFrame slideFrame(double from, double to, qint64 elapsedMs, int trackWidth, int durationMs = 350);
