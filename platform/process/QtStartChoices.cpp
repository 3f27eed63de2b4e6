/*
 * Sets each listed variable that the environment lacks and remembers its name, so that settle()
 * removes those and leaves values that were there before.
 */
#include "platform/process/QtStartChoices.h"

#include <QByteArray>
#include <QtGlobal>

namespace {
constexpr const char* kChoices[] = {"QT_NO_GLIB", "QT_XCB_NO_MITSHM"};
}

QtStartChoices::QtStartChoices()
{
    for (const char* name : kChoices) {
        if (qEnvironmentVariableIsSet(name))
            continue;
        qputenv(name, "1");
        setHere_.push_back(name);
    }
}

void QtStartChoices::settle()
{
    for (const char* name : setHere_)
        qunsetenv(name);
    setHere_.clear();
}
