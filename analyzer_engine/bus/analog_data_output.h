#pragma once

// The four analog current outputs of the external I/O module: a percentage
// of full scale for the maintenance screens, each result scaled onto the
// 4 to 20 mA range of the lines the active configuration assigns to it, and
// the rest level at the start and end of runs.
#include "platform/core/cstring.h"

class CTOCActiveSequenceRow;

template <class T> class SingleInstance;

class CAnalogDataOutput {
public:
    // Result kinds (one bit of the primary analysis mode).
    static constexpr int kTIC = 1;
    static constexpr int kTOC = 2;
    static constexpr int kTC = 4;
    static constexpr int kPOC = 8;
    static constexpr int kTNb = 16;

    static CAnalogDataOutput* GetInstance();
    static void Release();

    // -1 with text 2645 for a percent above 100 (negative ones included).
    int SetAnalogOutPcnt(int line, int percent, CString& text);
    int GetAnalogOutPcnt(int line, int& percent, CString& text);
    // The rest level on every used line; the last write's result, -1 without
    // an active configuration.
    int ResetOutputs();
    // 0 when every line assigned to the result was written (a missing module
    // counts as written), -1 when a write failed or a line with equal limits
    // was skipped (with a run-log entry), -1 without an active configuration
    // (SetSmplConc: 1), 1 when the configured output frequency is another.
    int SetReplConc(const CTOCActiveSequenceRow& row, int kind, double concentration);
    int SetSmplConc(const CTOCActiveSequenceRow& row, int kind, double concentration);

    CAnalogDataOutput(const CAnalogDataOutput&) = delete;
    CAnalogDataOutput& operator=(const CAnalogDataOutput&) = delete;

private:
    CAnalogDataOutput() = default;
    friend class SingleInstance<CAnalogDataOutput>;
    virtual ~CAnalogDataOutput() = default;

    int SetConcentration(const CTOCActiveSequenceRow& row, int kind, double concentration, int frequency,
                         int withoutConfig);
};
