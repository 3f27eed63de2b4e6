/*
 * Shows the item's title as text on file descriptors, in one of two ways fixed at construction by
 * whether the output is a terminal. On a terminal it keeps redrawing a single status line in
 * place, prints the menu, notices and errors above it, and reads single keys. Otherwise each title
 * goes out as a plain line, or as a JSON object when that format is set. Writes to the output pass
 * through writeOut, where the first failure ends output for good and asks the application to quit.
 * Signals, suspension and a full-screen view taking over the terminal switch drawing and key
 * reading off and on again. A process-wide guard keeps Qt's log messages from mixing with the
 * status line.
 */
#include "panel/terminal/TerminalStatusItem.h"

#include "platform/terminal/TerminalKeys.h"

#include "platform/session/SignalNotifier.h"
#include "platform/terminal/TerminalMode.h"
#include "platform/terminal/TerminalText.h"
#include "platform/terminal/TerminalIo.h"

#include <QAction>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QSocketNotifier>

#include <mutex>

#include <algorithm>
#include <utility>
#include <csignal>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ECMA-48: erase to the end of the line, faint on and off.
constexpr char kClearToEnd[] = "\x1b[K";
constexpr char kFaint[] = "\x1b[2m";
constexpr char kNormal[] = "\x1b[22m";

// A menu text without its mnemonic marks ("&&" is a literal "&").
QString withoutMnemonics(const QString& text)
{
    // "&Quit" becomes "Quit" and "A && B" becomes "A & B": the character after a mark is copied
    // unexamined, so the second "&" survives. A lone "&" at the very end has nothing to mark and
    // is kept.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// Qt's messages go to stderr, which is usually the same terminal: each one gets
// a line of its own above the status line, from whichever thread it comes.
struct MessageGuard {
    std::mutex lock;
    int fd = -1;          // where the status line is, while an item draws one
    QByteArray line;      // the status line as last drawn
    QtMessageHandler previous = nullptr;
};

MessageGuard& messageGuard()
{
    static MessageGuard guard;
    return guard;
}

void printAboveStatusLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The lock is held across erasing, printing and redrawing, so that a status line drawn by
    // another thread cannot land in between. With fd at -1 the message is only passed on.
    MessageGuard& guard = messageGuard();
    std::lock_guard<std::mutex> hold(guard.lock);
    if (guard.fd != -1)
        TerminalIo::writeAll(guard.fd, QByteArray("\r") + kClearToEnd);
    if (guard.previous)
        guard.previous(type, context, message);
    if (guard.fd != -1)
        TerminalIo::writeAll(guard.fd, guard.line);
}

} // namespace

TerminalStatusItem::TerminalStatusItem(int inFd, int outFd, int errFd, QObject* parent)
    : StatusItem(parent), inFd_(inFd), outFd_(outFd), errFd_(errFd), statusLine_(::isatty(outFd) == 1)
{
    // SIGPIPE is caught so that a panel closing our pipe shows up as EPIPE.
    std::vector<int> watched{SIGINT, SIGTERM, SIGHUP, SIGPIPE};
    if (statusLine_) {
        watched.push_back(SIGWINCH);
        mode_ = std::make_unique<TerminalMode>(inFd_);
        // input_ exists only when the mode is active, and only then are SIGTSTP and SIGCONT
        // caught. suspend() relies on this when it uses input_ unchecked; otherwise SIGTSTP keeps
        // its default action.
        if (mode_->isActive()) {
            watched.push_back(SIGTSTP);
            watched.push_back(SIGCONT);
            input_ = new QSocketNotifier(inFd_, QSocketNotifier::Read, this);
            connect(input_, &QSocketNotifier::activated, this, &TerminalStatusItem::readKeys);
        }
    }
    signals_ = std::make_unique<SignalNotifier>(watched);
    connect(signals_.get(), &SignalNotifier::raised, this, &TerminalStatusItem::onSignal);

    // A panel reading our pipe may go away while the label stands still, when no
    // write would tell us: the writing end of a pipe reports that as an error
    // condition, which a read notifier wakes up for (it never sees data there).
    struct stat out{};
    if (!statusLine_ && ::fstat(outFd_, &out) == 0 && S_ISFIFO(out.st_mode)) {
        readerWatch_ = new QSocketNotifier(outFd_, QSocketNotifier::Read, this);
        connect(readerWatch_, &QSocketNotifier::activated, this, &TerminalStatusItem::checkReader);
    }

    if (statusLine_ && ::isatty(STDERR_FILENO) == 1) {
        MessageGuard& guard = messageGuard();
        std::lock_guard<std::mutex> hold(guard.lock);
        // The first item to find fd at -1 claims the guard, and guardsMessages_ records that this
        // one must give it back. The handler goes in under the lock, so a message from another
        // thread waits until previous is set.
        if (guard.fd == -1) {
            guard.fd = outFd_;
            guard.line.clear();
            guard.previous = qInstallMessageHandler(printAboveStatusLine);
            guardsMessages_ = true;
        }
    }
}

TerminalStatusItem::~TerminalStatusItem()
{
    // The earlier handler is put back before fd is cleared, both under the lock; fd at -1 lets a
    // later item claim the guard.
    if (guardsMessages_) {
        MessageGuard& guard = messageGuard();
        std::lock_guard<std::mutex> hold(guard.lock);
        qInstallMessageHandler(guard.previous);
        guard.fd = -1;
    }
    // Key reading stops before the terminal mode is given up below, so no key arrives in a
    // half-torn-down item.
    delete input_;
    input_ = nullptr;
    delete readerWatch_;
    readerWatch_ = nullptr;
    // Leave the last status line on screen and the cursor below it.
    if (statusLine_ && lineDrawn_)
        writeOut("\r\n");
    mode_.reset();
    signals_.reset();
}

bool TerminalStatusItem::readsKeys() const
{
    return input_ != nullptr;
}

void TerminalStatusItem::setHandedOver(bool handedOver)
{
    if (handedOver == handedOver_)
        return;
    // Set before anything is drawn, because drawStatusLine, errorTextChanged and printNotice all
    // hold back while it is true.
    handedOver_ = handedOver;
    // Keys stay off after the hand-back if the process is still suspended; resume() then turns
    // them on.
    if (input_)
        input_->setEnabled(!handedOver && !keysPaused_);
    if (handedOver)
        return;
    if (statusLine_)
        drawStatusLine(true);
    // An error that arrived meanwhile was not marked as printed, so this call prints it now; one
    // already printed is skipped.
    errorTextChanged();
    // The list is emptied before the loop, so a notice held back again while printing goes to the
    // new list and not the one being walked.
    const QList<std::pair<QString, bool>> held = std::exchange(heldNotices_, {});
    for (const auto& [text, bell] : held)
        printNotice(text, bell);
}

void TerminalStatusItem::titleChanged()
{
    drawStatusLine(false);
}

void TerminalStatusItem::toolTipChanged()
{
    if (!statusLine_ && format_ == TerminalSession::LineFormat::WaybarJson)
        scheduleJsonLine();
}

void TerminalStatusItem::setLineFormat(TerminalSession::LineFormat format)
{
    format_ = format;
}

void TerminalStatusItem::setAlerting(bool alerting)
{
    if (alerting == alerting_)
        return;
    alerting_ = alerting;
    if (!statusLine_ && format_ == TerminalSession::LineFormat::WaybarJson)
        scheduleJsonLine();
}

bool TerminalStatusItem::showsFiguresInToolTip() const
{
    return !statusLine_ && format_ == TerminalSession::LineFormat::WaybarJson;
}

void TerminalStatusItem::scheduleJsonLine()
{
    // Title, tooltip, error and alert changes made in one go share a single queued write, so the
    // reader gets one line with the final state instead of several partial ones.
    if (jsonPending_)
        return;
    jsonPending_ = true;
    QMetaObject::invokeMethod(this, &TerminalStatusItem::writeJsonLine, Qt::QueuedConnection);
}

void TerminalStatusItem::writeJsonLine()
{
    // Cleared first, so a change from here on queues another line even if this call returns early.
    jsonPending_ = false;
    if (title().isEmpty())
        return;
    // waybar reads text and tooltip as Pango markup.
    const auto markup = [](const QString& text) { return TerminalText::sanitized(text).toHtmlEscaped(); };
    // Without figures, why there are none.
    QStringList tip;
    // Split before sanitizing, so the line breaks are kept and each line is cleaned on its own.
    for (const QString& line : (toolTip().isEmpty() ? errorText() : toolTip()).split(QLatin1Char('\n')))
        tip << markup(line);
    QJsonObject line{{QStringLiteral("text"), markup(title())},
                     {QStringLiteral("tooltip"), tip.join(QLatin1Char('\n'))}};
    if (alerting_)
        line.insert(QStringLiteral("class"), QStringLiteral("alert"));
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    if (bytes == lastJson_)
        return;
    // Remembered only after a successful write; an identical line is then not sent twice.
    if (writeOut(bytes))
        lastJson_ = bytes;
}

void TerminalStatusItem::errorTextChanged()
{
    if (!statusLine_ && format_ == TerminalSession::LineFormat::WaybarJson)
        scheduleJsonLine();
    const QString text = errorText();
    if (text.isEmpty()) {
        // Forgetting the error once it clears lets the same text be printed again if it comes back
        // later.
        printedError_.clear();
        return;
    }
    // While the terminal is handed over printedError_ stays as it was, which is how setHandedOver
    // finds the error still to be printed.
    if (text == printedError_ || handedOver_)
        return;
    printedError_ = text;
    // Only a line that is on screen and may be redrawn has to be erased first and drawn again
    // afterwards.
    const bool aboveLine = statusLine_ && lineDrawn_ && !keysPaused_;
    const QByteArray lineEnd = statusLine_ ? "\r\n" : "\n";
    QByteArray out;
    for (const QString& line : text.split(QLatin1Char('\n')))
        out += TerminalText::sanitized(line).toUtf8() + lineEnd;
    if (aboveLine)
        writeOut(QByteArray("\r") + kClearToEnd);
    {
        // The inner block ends the lock before drawStatusLine, which takes it again through
        // writeOut; holding on to it would deadlock.
        std::lock_guard<std::mutex> hold(messageGuard().lock);
        TerminalIo::writeAll(errFd_, out);
    }
    if (aboveLine)
        drawStatusLine(true);
}

void TerminalStatusItem::printNotice(const QString& text, bool bell)
{
    const QString line = TerminalText::sanitized(text);
    if (!statusLine_) {
        std::lock_guard<std::mutex> hold(messageGuard().lock);
        TerminalIo::writeAll(errFd_, line.toUtf8() + '\n');
        return;
    }
    if (handedOver_) {
        // Printed when the terminal comes back, not over the full-screen view.
        heldNotices_.append({line, bell});
        return;
    }
    QByteArray out = QByteArray("\r") + kClearToEnd + line.toUtf8() + "\r\n";
    if (bell)
        out += '\a';
    if (!writeOut(out))
        return;
    // The notice took the status line's place and the cursor is on an empty line below it, so the
    // status line must be drawn afresh.
    lineDrawn_ = false;
    drawStatusLine(true);
}

void TerminalStatusItem::openMenu()
{
    QMenu* const menu = this->menu();
    if (menu && statusLine_) {
        const int cols = columns();
        // The last column stays free so that a full line does not wrap: 80 columns leave room for
        // 79. An unknown width, reported as 0, gives 0.
        const int room = cols > 1 ? cols - 1 : 0;
        struct Line {
            QString text;
            bool faint = false;
            bool rule = false;
        };
        QList<Line> lines;
        int widest = 0;
        for (QAction* action : menu->actions()) {
            if (!action->isVisible())
                continue;
            if (action->isSeparator()) {
                lines.append({QString(), false, true});
                continue;
            }
            const QString text = TerminalText::fitted(TerminalText::sanitized(withoutMnemonics(action->text())), room);
            widest = std::max(widest, TerminalText::width(text));
            lines.append({text, !action->isEnabled(), false});
        }
        // Nothing in a printed menu can be chosen: the keys that work come last.
        if (readsKeys()) {
            const QString help = TerminalText::fitted(keyHelp(), room);
            // A rule sets the key help apart, unless the menu is empty or already ends in a
            // separator.
            if (!lines.isEmpty() && !lines.last().rule)
                lines.append({QString(), false, true});
            widest = std::max(widest, TerminalText::width(help));
            lines.append({help, true, false});
        }
        // Rules are as wide as the widest text, known only after all lines are collected. With
        // items 9 and 14 wide and the 27-wide key help, a rule is 27 wide if the terminal has
        // room; a menu of separators alone still gets 1.
        const int ruleWidth = std::max(1, widest);

        QByteArray out = QByteArray("\r") + kClearToEnd;
        for (const Line& line : lines) {
            if (line.rule)
                out += QString(ruleWidth, QChar(0x2500)).toUtf8();
            else if (line.faint)
                out += kFaint + line.text.toUtf8() + kNormal;
            else
                out += line.text.toUtf8();
            out += "\r\n";
        }
        // The status line goes on below the menu, in the same write.
        const QString status = TerminalText::fitted(TerminalText::sanitized(title()), room);
        out += status.toUtf8() + kClearToEnd;
        // Recording the line lets a later unforced redraw with the same text be skipped.
        if (writeOut(out))
            rememberLine(status);
    }
    // A printed menu is closed as soon as it is shown.
    Q_EMIT menuClosed();
}

QString TerminalStatusItem::keyHelp()
{
    // Must match the keys handled in readKeys; Enter works like m there but is not listed.
    return QStringLiteral("m menu  d dashboard  q quit");
}

void TerminalStatusItem::readKeys()
{
    const std::optional<QByteArray> keys = TerminalIo::readKeys(inFd_);
    if (!keys) {
        // The terminal hung up.
        input_->setEnabled(false);
        requestQuit();
        return;
    }
    for (const TerminalKey& key : decodeTerminalKeys(*keys)) {
        // Checked for each key, as an earlier key in the same batch may have quit or handed the
        // terminal over; the rest of the batch is then dropped.
        if (quitting_ || handedOver_)
            break;
        if (key.kind != TerminalKey::Kind::Character)
            continue;
        switch (key.character) {
        case 'm':
        case 'M':
        case '\r':
        case '\n':
            handleClick(StatusRequest::ContextMenu);
            break;
        case 'q':
        case 'Q':
            requestQuit();
            break;
        case 'd':
        case 'D':
            if (statusLine_)
                Q_EMIT dashboardRequested();
            break;
        default:
            break;
        }
    }
}

void TerminalStatusItem::checkReader()
{
    // No events are asked for because poll reports POLLERR and POLLHUP regardless, and the zero
    // timeout keeps it from blocking. Any other wake-up is ignored.
    pollfd p{outFd_, 0, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP))) {
        readerWatch_->setEnabled(false);
        // Set before quitting, so that writeOut refuses anything written during shutdown.
        outputGone_ = true;
        requestQuit();
    }
}

void TerminalStatusItem::onSignal(int signal)
{
    // SIGPIPE falls through to the default on purpose: catching it is enough, since the failed
    // write itself is handled in writeOut.
    switch (signal) {
    case SIGINT:
    case SIGTERM:
    case SIGHUP:
        requestQuit();
        break;
    case SIGWINCH:
        drawStatusLine(true);
        Q_EMIT resized();
        break;
    case SIGTSTP:
        suspend();
        break;
    case SIGCONT:
        resume();
        break;
    default:
        break;
    }
}

void TerminalStatusItem::suspend()
{
    if (!mode_ || keysPaused_)
        return;
    // Set before the terminal mode is released, so drawStatusLine stays silent until resume()
    // clears it.
    keysPaused_ = true;
    input_->setEnabled(false);
    if (lineDrawn_ && !handedOver_)
        writeOut("\r\n");
    lineDrawn_ = false;
    mode_->suspend();
    // Stop as the default action of SIGTSTP would; we go on from here on SIGCONT.
    ::kill(::getpid(), SIGSTOP);
    // Execution continues here after SIGCONT. That signal also reaches onSignal, but whichever
    // resume() call comes second finds keysPaused_ cleared and does nothing.
    resume();
}

void TerminalStatusItem::resume()
{
    // If the process was continued in the background the terminal is not ours, so everything stays
    // paused and a later SIGCONT tries again.
    if (!keysPaused_ || !TerminalMode::inForeground(inFd_))
        return;
    keysPaused_ = false;
    mode_->resume();
    input_->setEnabled(!handedOver_);
    drawStatusLine(true);
}

void TerminalStatusItem::requestQuit()
{
    if (quitting_)
        return;
    // Set before emitting, so a slot that leads back here, for example through a failed write,
    // does not quit twice.
    quitting_ = true;
    Q_EMIT quitRequested();
    // Queued: it also works when asked before the event loop runs.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void TerminalStatusItem::drawStatusLine(bool force)
{
    if (!statusLine_) {
        // Off a terminal, force has no meaning: plain format writes a line on every call, and JSON
        // leaves duplicates to writeJsonLine.
        if (format_ == TerminalSession::LineFormat::WaybarJson)
            scheduleJsonLine();
        else
            writeOut(TerminalText::sanitized(title()).toUtf8() + '\n');
        return;
    }
    if (keysPaused_ || handedOver_)
        return;
    const int cols = columns();
    const QString text = TerminalText::fitted(TerminalText::sanitized(title()), cols > 1 ? cols - 1 : 0);
    // Compared after fitting, so a title that changes only in the part cut off causes no write.
    // Callers force a redraw when the screen may no longer match drawn_, as after a resize or a
    // resume.
    if (!force && lineDrawn_ && text == drawn_)
        return;
    if (writeOut("\r" + text.toUtf8() + kClearToEnd))
        rememberLine(text);
}

int TerminalStatusItem::columns() const
{
    winsize size{};
    // Callers treat 0 as an unknown width.
    if (::ioctl(outFd_, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

bool TerminalStatusItem::writeOut(const QByteArray& bytes)
{
    if (outputGone_)
        return false;
    // The lock is taken only by the item whose line the message handler redraws; for others no
    // handler writes to this output.
    std::unique_lock<std::mutex> hold(messageGuard().lock, std::defer_lock);
    if (guardsMessages_)
        hold.lock();
    if (TerminalIo::writeAll(outFd_, bytes))
        return true;
    // The reader is gone (EPIPE, a hung-up terminal): nobody sees us any more.
    outputGone_ = true;
    // Released before requestQuit, whose slots may log or write and would otherwise wait for this
    // same lock forever.
    if (hold.owns_lock())
        hold.unlock();
    requestQuit();
    return false;
}

// Call only after writeOut succeeded and returned, since the lock is taken again here. The guard
// keeps the finished bytes, so the message handler can redraw from any thread without touching the
// item.
void TerminalStatusItem::rememberLine(const QString& text)
{
    drawn_ = text;
    lineDrawn_ = true;
    if (guardsMessages_) {
        MessageGuard& guard = messageGuard();
        std::lock_guard<std::mutex> hold(guard.lock);
        guard.line = "\r" + text.toUtf8() + kClearToEnd;
    }
}
