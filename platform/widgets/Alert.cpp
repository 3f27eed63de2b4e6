/*
 * Turns an alert's texts and button titles into a message box and reports the choice as an index
 * into the titles. The local button list keeps the order of the titles, so its positions are the
 * indexes handed back.
 */
#include "platform/widgets/Alert.h"

#include "panel/AppIcon.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

int MessageBoxPresenter::runModal(const AlertContent& alert)
{
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Brimlo"));
    box.setIconPixmap(AppIcon::icon().pixmap(64, 64));
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    box.setAccessibleName(alert.messageText);
    box.setAccessibleDescription(alert.informativeText);
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
        // The first button answers Return, the last one Escape, as on the home platform.
        const auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        QPushButton* button = box.addButton(alert.buttons[i], role);
        if (i == 0)
            box.setDefaultButton(button);
        buttons << button;
    }
    if (!buttons.isEmpty())
        box.setEscapeButton(buttons.constLast());
    box.exec();
    // With no titles given, the box supplies its own OK button, which is not in the list, so
    // clicking it gives -1.
    return int(buttons.indexOf(box.clickedButton()));
}
