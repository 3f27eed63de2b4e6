#pragma once

#include <QApplication>

class AppLaunch;

// Brimlo's application object: it lives on without windows, and runs the start-up
// steps of its delegate.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
    ~Application() override;

    static Application* instance();

    // Runs the launch steps of the delegate (not owned), then the event loop.
    int run(AppLaunch& delegate);

    // "Quit Brimlo": ends the event loop; the caller tears the core down after it.
    static void terminate();
};
