#pragma once

#include "app/AppCore.h"

#include <QList>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>

// Generous: a loaded machine starts a Qt program slowly.
constexpr int kWaitMs = 20000;

// A core pair whose engine talks to a port nobody serves and finds no server to start.
std::unique_ptr<AppCore> testCore(const QTemporaryDir& dir);

// Children of the process with this name, from /proc.
QList<qint64> childrenNamed(qint64 parent, const QByteArray& name);
// Every process of this name whose command line holds `argument`.
QList<qint64> processesNamed(const QByteArray& name, const QByteArray& argument);
bool isAlive(qint64 pid);

// The test's own environment with a home, config, data and cache folder of its own.
QProcessEnvironment isolatedEnvironment(const QTemporaryDir& home);
