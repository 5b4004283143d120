// The analyser's thirteen requests: each sends its command word, checks the
// reply for an error and fills its record or returns the reply text.
#include "analyzer_engine/peripherals/ringdown_crd.h"

#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/status/module_status.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr LPCTSTR kInvalidCommand = _T("Invalid Ringdown Command");

// By request value.
constexpr const char* kCommandWords[RINGDOWN_COMMAND_COUNT] = {
    "_Meas_GetConc",      "_Meas_Readvalues",   "_Instr_GetStatus",   "_Instr_GetError",
    "_Instr_ClearErrors", "_Pulse_Trigger_ON",  "_Pulse_Trigger_OFF", "_Pulse_GetBufferFirst",
    "_Pulse_GetBuffer",   "_Pulse_ClearBuffer", "_Pulse_GetStatus",   "_Meas_ClearBuffer",
    "_Meas_GetConcEx",
};

void Trace(const CString& text) {
    TOCGenUtil::WriteToDebugFile(text);
}

} // namespace

// Builds the line to send, ending in the CR at which SendCommandInternal stops copying.
int CRingdownCRD::CreateRingdownCommandString(RINGDOWN_COMMAND_REQUEST request,
                                              const CList<CString, const CString&>& /*arguments*/,
                                              CString& command, CString& error) {
    // The request is used as an index into kCommandWords, so it must be checked against both ends
    // before the lookup.
    if (request < 0 || request >= RINGDOWN_COMMAND_COUNT) {
        error = kInvalidCommand;
        return -1;
    }
    // The table must keep the order of the request constants: RINGDOWN_PULSE_GETSTATUS is 10 and
    // picks "_Pulse_GetStatus". A new request needs its word at the same position and a higher
    // RINGDOWN_COMMAND_COUNT.
    command = CString(kCommandWords[request]) + _T("\r");
    return 0;
}

// An invalid request returns -1 before anything reaches the port. A reply such as "ERR:2001" still
// returns 0 here, because only busy and unrecognised replies count as failed tries; the caller has
// to run CheckForError.
int CRingdownCRD::GetCommandResponse(RINGDOWN_COMMAND_REQUEST request,
                                     const CList<CString, const CString&>& arguments, CString& reply,
                                     CString& error, RingdownErrorCode& code) {
    CString command;
    if (CreateRingdownCommandString(request, arguments, command, error) != 0) {
        return -1;
    }
    return SendAndReceive(command, reply, error, code);
}

// `fill` runs last and only after a good exchange and check, so a failed request leaves the
// caller's record or text as it was. `name` goes to the traces alone and has no effect on what is
// sent.
template <class Fill>
int CRingdownCRD::RunCommand(RINGDOWN_COMMAND_REQUEST request, LPCTSTR name, bool checkError, CString& error,
                             RingdownErrorCode& code, Fill fill) {
    CRingdownCRDCommand command;
    command.eCommand = request;
    // Reset first, so that a failure without a number, such as no reply at all, does not leave the
    // code of an earlier request standing.
    code = RINGDOWN_ERR_UNKNOWN;
    const bool measurement = request == RINGDOWN_MEAS_GETCONC || request == RINGDOWN_MEAS_GETCONCEX;
    Trace(CString(_T("In ")) + name + (measurement ? _T("\n\n") : _T("\n")));
    CString reply;
    // By this point the tries are used up; there is no further repeat at this level.
    if (GetCommandResponse(request, command.lstArguments, reply, error, code) != 0) {
        Trace(CString(name) + _T(":: Response Failed from the com port=>") + error + _T("\n"));
        return -1;
    }
    // Needed although the exchange succeeded: "ERR:4001\r" arrives with result 0 and becomes a
    // failure only here, with code 4001 and "Gas already flowing".
    if (checkError && CheckForError(reply, error, code)) {
        Trace(CString(name) + _T(":: Recieved String=>") + error + _T("\n"));
        return -1;
    }
    Trace(CString(name) + _T(":: Response String=>") + reply + _T("\n"));
    // The reply still carries its CR here, as the parsers expect.
    fill(reply);
    return 0;
}

// For requests whose answer is plain text. The caller's reply is assigned inside `fill`, so after
// a failure it keeps its old content, and the reason is in error and code.
int CRingdownCRD::RunTextCommand(RINGDOWN_COMMAND_REQUEST request, LPCTSTR name, CString& reply,
                                 CString& error, RingdownErrorCode& code) {
    return RunCommand(request, name, true, error, code, [&reply](const CString& text) {
        if (!text.IsEmpty()) {
            reply = GetStringWithoutCR(text);
        }
    });
}

// With the reply "ERR:3002\r" this returns -1, sets code to 3002 and error to "No measurement data
// exists yet", and does not call the parser.
int CRingdownCRD::Command_Meas_GetConc(Ringdown_Meas_GetConcStruct& record, CString& error,
                                       RingdownErrorCode& code) {
    return RunCommand(RINGDOWN_MEAS_GETCONC, _T("Command_Meas_GetConc"), true, error, code,
                      [&record](const CString& reply) { ParseMeasGetConc(reply, record); });
}

// Its request value is 12, so its word is the last in the table, away from that of
// Command_Meas_GetConc.
int CRingdownCRD::Command_Meas_GetConcEx(Ringdown_Meas_GetConcExStruct& record, CString& error,
                                         RingdownErrorCode& code) {
    return RunCommand(RINGDOWN_MEAS_GETCONCEX, _T("Command_Meas_GetConcEx"), true, error, code,
                      [&record](const CString& reply) { ParseMeasGetConcEx(reply, record); });
}

int CRingdownCRD::Command_Meas_Readvalues(Ringdown_Meas_ReadValues& record, CString& error,
                                          RingdownErrorCode& code) {
    return RunCommand(RINGDOWN_MEAS_READVALUES, _T("Command_Meas_Readvalues"), true, error, code,
                      [&record](const CString& reply) { ParseMeasReadValues(reply, record); });
}

// Also serves IsRingdownConnected as the test that the analyser answers.
int CRingdownCRD::Command_Instr_GetStatus(RingdownCRDSStatusStruct& record, CString& error,
                                          RingdownErrorCode& code) {
    return RunCommand(RINGDOWN_INSTR_GETSTATUS, _T("Command_Instr_GetStatus"), true, error, code,
                      [&record](const CString& reply) { ParseInstrGetStatus(reply, record); });
}

// The error report is an ordinary reply: it is not checked for "ERR:".
int CRingdownCRD::Commane_Instr_GetError(PulseInstr_GetErrorStruct& record, CString& error,
                                         RingdownErrorCode& code) {
    // With the check off, a reply starting with "ERR:" goes to the parser. Busy and unrecognised
    // replies are still repeated, since SendAndReceive deals with them before this choice matters.
    return RunCommand(RINGDOWN_INSTR_GETERROR, _T("Commane_Instr_GetError"), false, error, code,
                      [&record](const CString& reply) { ParseInstrGetError(reply, record); });
}

// Sends a different word from Command_Pulse_GetBuffer and fills a record type of its own, so the
// two are not interchangeable.
int CRingdownCRD::Command_Pulse_GetBufferFirst(Ringdown_Pulse_GetBufferFirst& record, CString& error,
                                               RingdownErrorCode& code) {
    return RunCommand(RINGDOWN_PULSE_GETBUFFERFIRST, _T("Command_Pulse_GetBufferFirst"), true, error, code,
                      [&record](const CString& reply) { ParsePulseGetBufferFirst(reply, record); });
}

int CRingdownCRD::Command_Pulse_GetBuffer(Ringdown_Pulse_GetBuffer& record, CString& error,
                                          RingdownErrorCode& code) {
    return RunCommand(RINGDOWN_PULSE_GETBUFFER, _T("Command_Pulse_GetBuffer"), true, error, code,
                      [&record](const CString& reply) { ParsePulseGetBuffer(reply, record); });
}

int CRingdownCRD::Command_Pulse_GetStatus(Ringdown_Pulse_GetStatusStruct& record, CString& error,
                                          RingdownErrorCode& code) {
    return RunCommand(RINGDOWN_PULSE_GETSTATUS, _T("Command_Pulse_GetStatus"), true, error, code,
                      [&record](const CString& reply) { ParsePulseGetStatus(reply, record); });
}

// The five requests from here on return the analyser's answer as text without its CR, not as a
// record.
int CRingdownCRD::Command_Instr_ClearErrors(CString& reply, CString& error, RingdownErrorCode& code) {
    return RunTextCommand(RINGDOWN_INSTR_CLEARERRORS, _T("Command_Instr_ClearErrors"), reply, error, code);
}

int CRingdownCRD::Command_Pulse_Trigger_ON(CString& reply, CString& error, RingdownErrorCode& code) {
    return RunTextCommand(RINGDOWN_PULSE_TRIGGER_ON, _T("Command_Pulse_Trigger_ON"), reply, error, code);
}

// The spelling of the method's name reaches the traces only; the word sent is
// "_Pulse_Trigger_OFF", found by request value 6.
int CRingdownCRD::Command_Pulse_Triger_OFF(CString& reply, CString& error, RingdownErrorCode& code) {
    return RunTextCommand(RINGDOWN_PULSE_TRIGGER_OFF, _T("Command_Pulse_Triger_OFF"), reply, error, code);
}

int CRingdownCRD::Command_Pulse_ClearBuffer(CString& reply, CString& error, RingdownErrorCode& code) {
    return RunTextCommand(RINGDOWN_PULSE_CLEARBUFFER, _T("Command_Pulse_ClearBuffer"), reply, error, code);
}

// Clears with "_Meas_ClearBuffer", value 11; the pulse buffer has its own request, value 9.
int CRingdownCRD::Command_Meas_ClearBuffer(CString& reply, CString& error, RingdownErrorCode& code) {
    return RunTextCommand(RINGDOWN_MEAS_CLEARBUFFER, _T("Command_Meas_ClearBuffer"), reply, error, code);
}

// Asks the analyser itself instead of reading m_bConnected, so it costs a full exchange and may
// wait through all three tries. An "ERR:" reply also gives 0, even though something did answer.
// The status is dropped; only the error text reaches the caller.
int CRingdownCRD::IsRingdownConnected(CString& error) {
    RingdownCRDSStatusStruct status;
    RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
    return Command_Instr_GetStatus(status, error, code) == 0 ? 1 : 0;
}
