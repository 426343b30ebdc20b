#include "app/quit_signals.h"

#include <utility>

CQuitSignals::CQuitSignals(std::function<void()> onQuit, QObject* parent) : QObject(parent) {
    (void)onQuit;
}

CQuitSignals::~CQuitSignals() = default;
