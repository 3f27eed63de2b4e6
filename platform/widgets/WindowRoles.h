#pragma once

class QWidget;

// Plain widgets made windows read as panes ("filler") to assistive tools.
namespace WindowRoles {

// `window` reads as a frame, named by its title. Call before anything asks for its
// accessible interface (before it is shown, before setAccessibleName()).
void markAsFrame(QWidget* window);

} // namespace WindowRoles
