/*
 * Creates the single handler and sets the atomics that the poll cycle reads from its own thread. A
 * delay should be stored before its start tick, since the poll compares the two once the tick is
 * nonzero.
 */
#include "analyzer_engine/run_context/life_line_data_handler.h"

#include <new>

#include "platform/os/clock.h"

CLifeLineDataHandler* CLifeLineDataHandler::GetInstance() {
    // The core starter and the life-line listener may both ask first.
    static CLifeLineDataHandler* const instance = new (std::nothrow) CLifeLineDataHandler;
    return instance;
}

CLifeLineDataHandler::~CLifeLineDataHandler() {
    m_nAutoRunSequence.store(0);
    m_dwAutoRunDelaySecond.store(kNoDelay);
    m_dwAutoShutdownDelaySecond.store(kNoDelay);
    m_dwAutoRunStartTick.store(0);
    m_dwAutoShutdownStartTick.store(0);
}

int CLifeLineDataHandler::IgnoreHeaterStatusMask(int ignore, CCoreDatatypes::CHAMBER_ID chamber) {
    // The chamber goes first, so a reader that sees the new flag then finds the matching chamber.
    m_eIgnoredChamber.store(chamber);
    m_nIgnoreHeaterStatus.store(ignore);
    return 0;
}

void CLifeLineDataHandler::SetAutoRunSequenceDelayStartTick() {
    m_dwAutoRunStartTick.store(platform::Clock::GetTickCount());
}

void CLifeLineDataHandler::SetAutoShutdownDelayStartTick() {
    m_dwAutoShutdownStartTick.store(platform::Clock::GetTickCount());
}
