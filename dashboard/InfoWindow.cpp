#include "dashboard/InfoWindow.h"

// The hardware info window arrives with its own change; until then nothing opens.
void openInfoWindow(QPointer<QWidget>&, const std::optional<MacmonSocInfo>&, bool) {}
