#pragma once

#include <QObject>

#include <csignal>
#include <vector>

class QSocketNotifier;

// Turns POSIX signals into a Qt signal on the main thread (the self-pipe trick):
// the handler only writes the signal's number into a pipe that the event loop
// watches. The previous handlers come back when this object is destroyed.
// One instance at a time.
class SignalNotifier : public QObject {
    Q_OBJECT
public:
    explicit SignalNotifier(const std::vector<int>& watched, QObject* parent = nullptr);
    ~SignalNotifier() override;

    bool isValid() const { return readFd_ != -1; }

Q_SIGNALS:
    void raised(int signal);

private:
    void drain();

    int readFd_ = -1;
    int writeFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<std::pair<int, struct sigaction>> previous_;
};
