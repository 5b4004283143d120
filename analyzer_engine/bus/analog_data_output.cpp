/*
 * Turns results and percentages into raw counts for the four output lines and writes them through
 * CExtIOModule. SetReplConc and SetSmplConc both end in SetConcentration, which fetches the active
 * configuration on each call, picks the lines whose format fits the result kind or the QC sample,
 * and has CountOf scale the value between the limits of the line. The percentage methods and
 * ResetOutputs bypass those limits and work with fractions of Ext_Output_Analog_Max. The class has
 * no fields, so a call depends on its arguments, the configuration, the ini settings and the
 * module.
 */
#include "analyzer_engine/bus/analog_data_output.h"

#include <algorithm>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/bus/ext_io_module.h"
#include "analyzer_engine/bus/single_instance.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kOutOfRangeText = 2645;
constexpr UINT kSetFailedText = 2132;
constexpr UINT kGetFailedText = 2171;
constexpr UINT kConnectProperlyText = 2704;
constexpr UINT kEqualLimitsText = 4960;
constexpr int kAtLineSampler = 5;

// One line's settings under common names, so that the loops over the lines need no numbered
// fields.
struct Line {
    BOOL used;
    int format;
    double low;
    double high;
};

Line LineOf(const TOCConfigStruct& c, int line) {
    switch (line) {
    case 1:
        return {c.bAnalogOutputLine1, c.outputDataFormatLine1, c.dMinRenge1, c.dMaxRenge1};
    case 2:
        return {c.bAnalogOutputLine2, c.outputDataFormatLine2, c.dMinRenge2, c.dMaxRenge2};
    case 3:
        return {c.bAnalogOutputLine3, c.outputDataFormatLine3, c.dMinRenge3, c.dMaxRenge3};
    default:
        return {c.bAnalogOutputLine4, c.outputDataFormatLine4, c.dMinRenge4, c.dMaxRenge4};
    }
}

// A kind is a single bit, so a combination such as 3 (kTIC with kTOC) finds no case and gives
// FORMAT_NOT_SELECTED.
int FormatOfKind(int kind) {
    switch (kind) {
    case CAnalogDataOutput::kTIC:
        return FORMAT_CONC_TIC;
    case CAnalogDataOutput::kTOC:
        return FORMAT_CONC_TOC;
    case CAnalogDataOutput::kTC:
        return FORMAT_CONC_TC;
    case CAnalogDataOutput::kPOC:
        return FORMAT_CONC_POC;
    case CAnalogDataOutput::kTNb:
        return FORMAT_CONC_TNB;
    default:
        return FORMAT_NOT_SELECTED;
    }
}

// "QC #1" to "QC #4" of the at-line sampler have lines of their own.
int FormatOfSampleType(const TOCConfigStruct& config, int sampleType) {
    if (config.siActvIntroDevice != kAtLineSampler || sampleType < 2 || sampleType > 5) {
        return FORMAT_NOT_SELECTED;
    }
    // Type 4 gives FORMAT_CONC_QC1 + 2, so the four QC formats must have consecutive values in the
    // order of the types.
    return FORMAT_CONC_QC1 + (sampleType - 2);
}

// The count of a concentration on a line: low maps to 4 mA, high to 20 mA.
long long CountOf(double concentration, float low, float high) {
    const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
    const double clamped = std::clamp(concentration, static_cast<double>(low), static_cast<double>(high));
    // Adding 0.5 before the cast rounds to the nearest count. With limits 0 and 10, 1000 counts at
    // 4 mA and a maximum of 5000, a concentration of 2.5 gives 0.25 * 4000 + 0.5 + 1000 = 2000.5,
    // stored as 2000.
    return static_cast<long long>((clamped - low) / (static_cast<double>(high) - low) *
                                      (ini.Ext_Output_Analog_Max - ini.Ext_Output_Analog_4mA) +
                                  0.5 + ini.Ext_Output_Analog_4mA);
}

} // namespace

CAnalogDataOutput* CAnalogDataOutput::GetInstance() {
    return SingleInstance<CAnalogDataOutput>::Get();
}

void CAnalogDataOutput::Release() {
    SingleInstance<CAnalogDataOutput>::Release();
}

int CAnalogDataOutput::SetAnalogOutPcnt(int line, int percent, CString& text) {
    // As unsigned, -1 becomes a huge number, so one comparison rejects both ends.
    if (static_cast<unsigned>(percent) > 100U) {
        text = TOCGenUtil::LoadStringW(kOutOfRangeText);
        return -1;
    }
    const int max = CTOCQ750IniConfig::GetInstance()->Ext_Output_Analog_Max;
    // The fraction is cut off, not rounded: 50 percent of a maximum of 4095 is 2047.5 and is
    // written as 2047.
    const auto count = static_cast<WORD>(static_cast<long long>(percent) * max * 0.01);
    const int result = CExtIOModule::GetInstance()->SetAnalogOutput(line, count, text);
    if (result != 0) {
        text = TOCGenUtil::LoadStringW(kSetFailedText) + TOCGenUtil::LoadStringW(kConnectProperlyText);
    }
    return result;
}

int CAnalogDataOutput::GetAnalogOutPcnt(int line, int& percent, CString& text) {
    percent = 0;
    WORD count = 0;
    const int result = CExtIOModule::GetInstance()->GetAnalogOutput(line, count, text);
    if (result != 0) {
        text = TOCGenUtil::LoadStringW(kGetFailedText) + TOCGenUtil::LoadStringW(kConnectProperlyText);
        return result;
    }
    const int max = CTOCQ750IniConfig::GetInstance()->Ext_Output_Analog_Max;
    // Adding half a percent before the cut makes up for the truncation in SetAnalogOutPcnt: 2047
    // of 4095 is 49.99 percent, with the half 50.49, which reads back as 50.
    percent = static_cast<int>((static_cast<double>(count) / max + 0.005) * 100.0);
    return 0;
}

int CAnalogDataOutput::ResetOutputs() {
    TOCConfigStruct config;
    if (!CActiveConfigHandler::GetInstance()->GetActiveConfig(config)) {
        return -1;
    }
    const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
    // Ext_Output_Analog_Default counts twentieths of the maximum: 4 gives about a fifth of full
    // scale.
    const auto count = static_cast<WORD>(static_cast<float>(ini.Ext_Output_Analog_Max) * 0.05F *
                                         ini.Ext_Output_Analog_Default);
    int result = 0;
    for (int line = 1; line <= 4; ++line) {
        if (LineOf(config, line).used != FALSE) {
            CString text;
            result = CExtIOModule::GetInstance()->SetAnalogOutput(line, count, text);
        }
    }
    return result;
}

int CAnalogDataOutput::SetReplConc(const CTOCActiveSequenceRow& row, int kind, double concentration) {
    return SetConcentration(row, kind, concentration, OUTPUT_ONCE_PER_REPLICATE, -1);
}

int CAnalogDataOutput::SetSmplConc(const CTOCActiveSequenceRow& row, int kind, double concentration) {
    return SetConcentration(row, kind, concentration, OUTPUT_ONCE_PER_SAMPLE, 1);
}

int CAnalogDataOutput::SetConcentration(const CTOCActiveSequenceRow& row, int kind, double concentration,
                                        int frequency, int withoutConfig) {
    TOCConfigStruct config;
    if (!CActiveConfigHandler::GetInstance()->GetActiveConfig(config)) {
        return withoutConfig;
    }
    const int sampleFormat = FormatOfSampleType(config, row.smplType);
    if (config.outputFrequencyOutput != frequency) {
        return 1;
    }
    const int kindFormat = FormatOfKind(kind);
    int result = 0;
    for (int number = 1; number <= 4; ++number) {
        const Line line = LineOf(config, number);
        // A line matches through the result kind or through the QC number of the sample. Without
        // the check of sampleFormat, a line with no format selected would match every sample that
        // is not a QC.
        if (line.used == FALSE || (line.format != kindFormat &&
                                   (sampleFormat == FORMAT_NOT_SELECTED || line.format != sampleFormat))) {
            continue;
        }
        // CountOf divides by the difference of these floats, so equality is tested on them too:
        // two doubles that round to the same float also count as equal.
        const auto low = static_cast<float>(line.low);
        const auto high = static_cast<float>(line.high);
        // Equal limits give no scale: the line is left as it is and the
        // operator told.
        if (low == high) {
            CString message;
            message.Format(TOCGenUtil::LoadStringW(kEqualLimitsText).GetString(), number);
            CCoreInterface::AddLog(message, RUNLOG_ERROR, 0);
            result = -1;
            continue;
        }
        const long long count = CountOf(concentration, low, high);
        CString text;
        // The range is checked before the cast because a WORD wraps: 65536 would be written as 0.
        // A failure on one line does not keep the later ones from being written, and the -1 stays.
        if (count < 0 || count > 0xFFFF ||
            CExtIOModule::GetInstance()->SetAnalogOutput(number, static_cast<WORD>(count), text) != 0) {
            result = -1;
        }
    }
    return result;
}
