/*
 * Runs readMachineModel on one recorded firmware tree per case and compares the full name. The
 * trees cover device-tree and DMI sources, and one where both are present.
 */
#include "support/QtPrinters.h"
#include "platform/system/MachineModel.h"

#include <gtest/gtest.h>

TEST(MachineModel, NameFromDeviceTreeOrDmi)
{
    struct Case {
        const char* tree;
        const char* model;
    };
    const Case cases[] = {
        {"raspberry-pi", "Raspberry Pi 4 Model B Rev 1.4"}, // zero-terminated, no newline
        {"devicetree-sysfs", "Radxa ROCK 5 Model B"},
        {"both", "Pine64 Pinebook Pro"},
        {"dell", "Dell Inc. XPS 13 9310"},
        {"hp", "HP EliteBook 840 G8 Notebook PC"}, // the vendor is not repeated
        {"lenovo", "LENOVO ThinkPad X1 Carbon 7th"}, // not the machine-type code
        {"oem-board", "ASRock B450M Pro4"},         // placeholders fall back to the board
        {"qemu", "QEMU Standard PC (Q35 + ICH9, 2009)"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        const QString root = QStringLiteral(HARDWARE_FIXTURES "/model/") + QLatin1String(c.tree);
        // A tree that names no machine gives an empty string; the info window turns that into a
        // dash.
        EXPECT_EQ(readMachineModel(root), QString::fromUtf8(c.model));
    }
}
