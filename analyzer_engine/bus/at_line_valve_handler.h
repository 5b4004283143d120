#pragma once

// Selects the at-line autosampler's stream valve for the sample a run is
// about to take, through the external I/O module.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

template <class T> class SingleInstance;

class CAtLineValveHandler {
public:
    static CAtLineValveHandler* GetInstance();
    static void Release();

    // The valve of the sample type (and, for a standard, the vial position)
    // alone, all others closed. -1 without a valve (nothing written) or when
    // the write fails.
    int SelectValveForSampleType(int sampleType, CString& text, int vialPosition);
    // 0 closes every stream valve.
    int SetAtLineValveStatus(WORD mask, CString& text);
    int GetAtLineValveStatus(WORD& mask, CString& text);
    bool IsAtLineSamplerConnected();

    CAtLineValveHandler(const CAtLineValveHandler&) = delete;
    CAtLineValveHandler& operator=(const CAtLineValveHandler&) = delete;

private:
    CAtLineValveHandler() = default;
    friend class SingleInstance<CAtLineValveHandler>;
    virtual ~CAtLineValveHandler() = default;
};
