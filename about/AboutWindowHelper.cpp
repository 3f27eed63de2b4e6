#include "about/AboutWindowHelper.h"

#include <QWidget>

// The about window arrives with its own change; until then opening does nothing.
void AboutWindowHelper::open() {}

QWidget* AboutWindowHelper::window()
{
    return nullptr;
}
