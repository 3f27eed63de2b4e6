#pragma once

class QWidget;

// The one about window of the process: created on the first open() and kept.
class AboutWindowHelper {
public:
    AboutWindowHelper() = delete;

    static void open();
    // None until the first open().
    static QWidget* window();
};
