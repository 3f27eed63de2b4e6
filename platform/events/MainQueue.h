#pragma once

#include "platform/events/Clock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <utility>

// Main-thread actions that hold their object weakly: once the object is gone the
// action is dropped.

// Runs fn(object) on the main thread at the next turn of its event loop. Safe to
// call from any thread, provided `weak` was taken on the main thread: the pointer
// is only looked at once the action runs there.
template <class T, class F>
void runOnMain(QPointer<T> weak, F fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [weak = std::move(weak), fn = std::move(fn)]() mutable {
            if (T* object = weak.data())
                fn(object);
        },
        Qt::QueuedConnection);
}

// Runs fn on the main thread after `ms` milliseconds of the app's clock, unless
// `context` is destroyed first. Call on the main thread.
template <class F>
void runOnMainAfter(int ms, QObject* context, F fn)
{
    Clock::app().runAfter(ms, Qt::PreciseTimer, context, std::move(fn));
}
