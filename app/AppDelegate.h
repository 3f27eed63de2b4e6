#pragma once

#include "app/AppCore.h"

#include <QObject>

#include <memory>

// The application's delegate: builds the core pair on construction and answers the
// application's launch steps.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate();
    explicit AppDelegate(std::unique_ptr<AppCore> core);
    ~AppDelegate() override;

    AppCore& core() const { return *core_; }
    bool launchCompleted() const { return launchCompleted_; }

    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    // Closing the last window never ends Brimlo.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }

private:
    const std::unique_ptr<AppCore> core_;
    bool launchCompleted_ = false;
};
