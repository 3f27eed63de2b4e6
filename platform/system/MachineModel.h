#pragma once

#include <QString>

// The machine's model as its firmware names it: the device-tree model on ARM boards,
// else the DMI product (with its vendor). Empty when the firmware names none (many
// VMs). `root` is "/" except in tests, which pass a recorded tree.
QString readMachineModel(const QString& root = QStringLiteral("/"));
