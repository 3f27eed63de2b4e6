/*
 * Runs the live dashboard on a terminal screen. Monitor changes, some keys and resizes lead to
 * draw(), which builds the model, draws a grid and writes its difference from shown_, the last
 * frame written. changed() gathers a burst of signals into one queued draw, while resized() and
 * the view keys draw at once. Leaving sets closing_, which stops further drawing, and
 * closeRequested() asks the owner to close.
 */
#include "views/tui/TerminalDashboard.h"

#include "platform/terminal/TerminalKeys.h"

#include "views/cards/CardsModel.h"
#include "engine/ProcessWatch.h"
#include "engine/SystemMonitor.h"
#include "platform/terminal/TerminalScreen.h"
#include "views/tui/ScreenDiff.h"

#include <algorithm>
#include <iterator>

TerminalDashboard::TerminalDashboard(SystemMonitor* monitor, int inFd, int outFd, QObject* parent)
    : QObject(parent), monitor_(monitor), screen_(std::make_unique<TerminalScreen>(inFd, outFd)),
      depth_(colorDepthFromEnvironment())
{
    // Without an active screen nothing is connected or drawn, and isOpen() tells the caller so.
    if (!screen_->isActive())
        return;
    connect(screen_.get(), &TerminalScreen::keys, this, &TerminalDashboard::handleKeys);
    connect(screen_.get(), &TerminalScreen::outputGone, this, [this] {
        closing_ = true;
        Q_EMIT closeRequested();
    });
    if (monitor) {
        onCardsInputsChanged(monitor, this, [this] { changed(); });
        // A new list matters here just while the table is shown, so other changes cause no draw.
        connect(&monitor->processes(), &ProcessWatch::listChanged, this, [this] {
            if (wantsProcesses_)
                changed();
        });
    }
    draw();
}

TerminalDashboard::~TerminalDashboard()
{
    // Gives back the claim on the process list if one is still held.
    setWantsProcesses(false);
}

void TerminalDashboard::setWantsProcesses(bool wanted)
{
    // Returning when nothing changes keeps want() and release() in pairs, however often draw()
    // calls this.
    if (wanted == wantsProcesses_ || !monitor_)
        return;
    wantsProcesses_ = wanted;
    if (wanted)
        monitor_->processes().want(ProcessWatch::Scope::All);
    else
        monitor_->processes().release(ProcessWatch::Scope::All);
}

bool TerminalDashboard::isOpen() const
{
    return screen_->isActive();
}

void TerminalDashboard::resized()
{
    if (isOpen())
        draw();
}

void TerminalDashboard::changed()
{
    // A sample publishes many properties in one step: one draw for all of them.
    if (drawQueued_)
        return;
    // Set until draw() runs, so further signals in the same burst return early. The queued call
    // has `this` as its context and is dropped if the dashboard is destroyed first.
    drawQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { draw(); }, Qt::QueuedConnection);
}

void TerminalDashboard::draw()
{
    // Cleared before the early returns below; if one of them left it set, changed() would never
    // queue a draw again.
    drawQueued_ = false;
    if (closing_ || !monitor_)
        return;
    const QSize size = screen_->size();
    if (size.isEmpty())
        return;
    chrome_.intervalMs = monitor_->intervalMs();
    const CardsModel model = cardsModel(cardsInputs(*monitor_));
    // The claim follows the table: opening the help, hiding the processes or shrinking the
    // terminal brings the rows to 0 and releases the list. When a list is first wanted there may
    // be none yet; the table's rows then stay blank until listChanged brings another draw.
    setWantsProcesses(processRows(model, chrome_, size.width(), size.height()) > 0);
    const auto& list = monitor_->processes().list();
    CellGrid next = drawDashboard(model, chrome_, size.width(), size.height(), list ? &*list : nullptr);
    const QByteArray bytes = screenDiff(shown_, next, depth_);
    // shown_ moves on after a successful write, or when there was nothing to write; after a failed
    // one the next diff still starts from the old frame.
    if (!bytes.isEmpty() && !screen_->write(bytes))
        return;
    shown_ = std::move(next);
}

void TerminalDashboard::stepInterval(int by)
{
    if (!monitor_ || by == 0)
        return;
    const qint64 now = monitor_->intervalMs();
    const int count = static_cast<int>(std::size(kRefreshChoices));
    // From an interval none of the choices has, the first choice past it that way.
    int index = by > 0 ? count - 1 : 0;
    bool found = false;
    // On a listed interval this moves by `by` and stops at the ends: from 1000, +1 gives 2000,
    // while 5000 stays.
    for (int i = 0; i < count && !found; ++i) {
        if (kRefreshChoices[i].ms == now) {
            index = std::clamp(i + by, 0, count - 1);
            found = true;
        }
    }
    // For an interval between the choices, the scan runs in the direction of the step: from 1500,
    // a positive step finds 2000 first and a negative one finds 1000.
    for (int i = 0; i < count && !found; ++i) {
        const int j = by > 0 ? i : count - 1 - i;
        if (by > 0 ? kRefreshChoices[j].ms > now : kRefreshChoices[j].ms < now) {
            index = j;
            found = true;
        }
    }
    if (kRefreshChoices[index].ms != now)
        monitor_->setIntervalMs(kRefreshChoices[index].ms);
}

// One batch of bytes can hold several keys. They are handled in order, and those after a leaving
// key are ignored.
void TerminalDashboard::handleKeys(const QByteArray& bytes)
{
    for (const TerminalKey& key : decodeTerminalKeys(bytes)) {
        if (closing_)
            break;
        if (key.kind == TerminalKey::Kind::Escape) {
            closing_ = true;
            break;
        }
        switch (key.character) {
        case 'd':
        case 'D':
        case 'q':
        case 'Q':
        case '\x03': // Ctrl-C
            closing_ = true;
            break;
        case '?':
            chrome_.help = !chrome_.help;
            // draw() picks up the changed chrome_ and also adjusts the claim on the process list.
            draw();
            break;
        case 't':
            chrome_.processes = !chrome_.processes;
            draw();
            break;
        case 'c':
        case 'm':
        case 'p':
            chrome_.processOrder = key.character == 'c'   ? ProcessOrder::Cpu
                                   : key.character == 'm' ? ProcessOrder::Memory
                                                          : ProcessOrder::Pid;
            draw();
            break;
        // + is faster: more often, so the next shorter interval.
        case '+':
            stepInterval(-1);
            break;
        case '-':
            stepInterval(1);
            break;
        default:
            // The digits come from the same table as the footer and stepInterval(). A key that
            // matches none does nothing, and choosing the current interval does not set it again.
            for (const RefreshChoice& choice : kRefreshChoices) {
                if (key.character == choice.key && monitor_ && monitor_->intervalMs() != choice.ms)
                    monitor_->setIntervalMs(choice.ms);
            }
            break;
        }
    }
    // Sent after the loop, so one batch of keys asks to close at most once.
    if (closing_)
        Q_EMIT closeRequested();
}
