/*
 * Puts one filter in front of Qt's message handler: installStartFilter() swaps it in and stores
 * the handler it replaced, which then receives whatever isDropped() does not hold back.
 */
#include "platform/process/QtMessages.h"

#include <atomic>

namespace {

std::atomic<QtMessageHandler> gNext{nullptr};

void filter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (QtMessages::isDropped(type, message))
        return;
    if (const QtMessageHandler next = gNext.load())
        next(type, context, message);
}

} // namespace

namespace QtMessages {

void installStartFilter()
{
    static std::atomic<bool> installed{false};
    // A second install would store filter as its own next handler, and the first message passed on
    // would recurse without end.
    if (installed.exchange(true))
        return;
    // qInstallMessageHandler hands back Qt's default handler when none was set.
    gNext.store(qInstallMessageHandler(filter));
}

bool isDropped(QtMsgType type, const QString& message)
{
    return type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"));
}

} // namespace QtMessages
