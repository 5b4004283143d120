#pragma once

// Keeps the global status record current: once a second (from the start of
// one cycle to the start of the next) it asks the device on the life-line
// connection, publishes the answer's record as a whole and posts
// UWM_LIFELINEPACKETRECEIVED to the main window with the detector modes and
// signals. The first failure, also an answer that cannot be read, posts
// UWM_LIFELINESOCKEDCLOSED once and ends the poller; the status shown then
// stays as it was.
#include "platform/os/thread.h"
#include "platform/ui/handles.h"
#include "shared_types/status/status_struct.h"

class CTOCUILifeLineDataPoller {
public:
    static constexpr DWORD kPeriodMs = 1000;

    // 0 started; -1 without a life-line connection (after message 2190) or
    // when no thread can be made.
    static int Start(HWND mainWindow);
    // Ends polling and waits for the thread; a poller stuck in a receive is
    // freed by closing the connection. Before the connection is released.
    static void Stop();
    static bool IsRunning();

    static DWORD UILifelineDataPoller(HWND mainWindow);
    static int UILifelineDataPoller1(HWND mainWindow);
};

// The pause after a cycle that began at `start` and ends at `now` (ticks of
// the platform clock, wrapping): the rest of the period, 1 ms once it is
// over, 0 when it took exactly the period.
DWORD SleepAfterCycle(DWORD start, DWORD now);
// A life-line answer's bytes into a record: true when they are one whole
// status record.
bool ReadStatusRecord(const BYTE* data, int length, CTOCStatusStruct& record);
// The packet message's arguments of a status record.
WPARAM PacketWParam(const CTOCStatusStruct& record);
LPARAM PacketLParam(const CTOCStatusStruct& record);
