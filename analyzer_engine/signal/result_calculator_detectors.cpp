/*
 * Routes signal buffer and peak requests to the raw data handler of the detector asked for.
 * Detector 1 goes to the TNb handler and any other number to CTOCRawSignalDataHandler, so an
 * invalid number is not reported here. A handler that does not exist yields a null pointer, false
 * or no action.
 */
#include "analyzer_engine/signal/result_calculator_support.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"

namespace result_support {

namespace {

// Without a handler the peak keeps what the caller put there, so its figures count just when this
// returns true.
template <class Handler> bool ReadPeakOf(Handler* handler, Peak& peak) {
    if (handler == nullptr) {
        return false;
    }
    peak.start = handler->GetPeakStartPoint();
    peak.end = handler->GetPeakEndPoint();
    peak.area = handler->GetPeakArea();
    return true;
}

} // namespace

CTOCRawSignalDataBuffer* SignalBuffer(int detector) {
    if (detector == 1) {
        CTOCRawTNbSignalDataHandler* handler = CTOCRawTNbSignalDataHandler::GetInstance();
        return handler != nullptr ? handler->GetSignalBuffer() : nullptr;
    }
    CTOCRawSignalDataHandler* handler = CTOCRawSignalDataHandler::GetInstance();
    return handler != nullptr ? handler->GetSignalBuffer() : nullptr;
}

bool ReadPeak(int detector, Peak& peak) {
    return detector == 1 ? ReadPeakOf(CTOCRawTNbSignalDataHandler::GetInstance(), peak)
                         : ReadPeakOf(CTOCRawSignalDataHandler::GetInstance(), peak);
}

void EmptySignalBuffer(int detector) {
    if (detector == 1) {
        if (CTOCRawTNbSignalDataHandler* handler = CTOCRawTNbSignalDataHandler::GetInstance()) {
            handler->InitializeSignalBuffer();
        }
    } else if (CTOCRawSignalDataHandler* handler = CTOCRawSignalDataHandler::GetInstance()) {
        handler->InitializeSignalBuffer();
    }
}

// Takes no detector number: peaks of both detectors go to the log of this one handler.
void WritePeakLog(const CString& text) {
    if (CTOCRawSignalDataHandler* handler = CTOCRawSignalDataHandler::GetInstance()) {
        handler->WriteToCO2PeakLogFile(text);
    }
}

} // namespace result_support
