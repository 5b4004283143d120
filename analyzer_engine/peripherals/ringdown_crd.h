#pragma once

// The CRDS analyser on a serial line of its own: one command line out, one
// reply line (ending in CR) back, error replies "ERR:nnnn", busy and
// unrecognised commands repeated, the thirteen requests and the parsers of
// their replies, and the sniff and pulse data files. One object for the
// process; exchanges from several threads are serialised by the link lock.
#include "platform/core/cstring.h"
#include "platform/core/list.h"
#include "platform/os/critical_section.h"
#include "platform/os/wintypes.h"
#include "report_printer/com_port.h"
#include "shared_types/records/crds_commands.h"
#include "shared_types/records/enums.h"

#include <atomic>

class RingdownCRDSStatusStruct;
template <class T> class SingleInstance;

// The requests the analyser understands, by value.
inline constexpr RINGDOWN_COMMAND_REQUEST RINGDOWN_MEAS_GETCONC{0};
inline constexpr RINGDOWN_COMMAND_REQUEST RINGDOWN_MEAS_READVALUES{1};
inline constexpr RINGDOWN_COMMAND_REQUEST RINGDOWN_INSTR_GETSTATUS{2};
inline constexpr RINGDOWN_COMMAND_REQUEST RINGDOWN_INSTR_GETERROR{3};
inline constexpr RINGDOWN_COMMAND_REQUEST RINGDOWN_INSTR_CLEARERRORS{4};
inline constexpr RINGDOWN_COMMAND_REQUEST RINGDOWN_PULSE_TRIGGER_ON{5};
inline constexpr RINGDOWN_COMMAND_REQUEST RINGDOWN_PULSE_TRIGGER_OFF{6};
inline constexpr RINGDOWN_COMMAND_REQUEST RINGDOWN_PULSE_GETBUFFERFIRST{7};
inline constexpr RINGDOWN_COMMAND_REQUEST RINGDOWN_PULSE_GETBUFFER{8};
inline constexpr RINGDOWN_COMMAND_REQUEST RINGDOWN_PULSE_CLEARBUFFER{9};
inline constexpr RINGDOWN_COMMAND_REQUEST RINGDOWN_PULSE_GETSTATUS{10};
inline constexpr RINGDOWN_COMMAND_REQUEST RINGDOWN_MEAS_CLEARBUFFER{11};
inline constexpr RINGDOWN_COMMAND_REQUEST RINGDOWN_MEAS_GETCONCEX{12};
inline constexpr int RINGDOWN_COMMAND_COUNT = 13;

// The analyser's error numbers as the link reports them; -1 for a number
// the table does not know.
enum RingdownErrorCode : INT {
    RINGDOWN_ERR_UNKNOWN = -1,
    RINGDOWN_ERR_NOT_ESTABLISHED = 1000,
    RINGDOWN_ERR_BUSY = 1001,
    RINGDOWN_ERR_NOT_RECOGNIZED = 1002,
    RINGDOWN_ERR_GENERAL_SYSTEM = 2000,
    RINGDOWN_ERR_THERMAL_NOT_LOCKED = 2001,
    RINGDOWN_ERR_AMBIENT_TEMPERATURE = 2002,
    RINGDOWN_ERR_GENERAL_MEASUREMENT = 3000,
    RINGDOWN_ERR_MEASUREMENT_DISABLED = 3001,
    RINGDOWN_ERR_NO_MEASUREMENT_DATA = 3002,
    RINGDOWN_ERR_BUFFERING_RATE = 3003,
    RINGDOWN_ERR_GENERAL_GAS = 4000,
    RINGDOWN_ERR_GAS_FLOWING = 4001,
    RINGDOWN_ERR_FLOW_STOPPED = 4002,
    RINGDOWN_ERR_PRESSURE_NOT_STABLE = 4003,
    RINGDOWN_ERR_PUMP_DISABLED = 4004,
    RINGDOWN_ERR_GENERAL_EIF = 5000,
    RINGDOWN_ERR_INVALID_DESCRIPTOR = 5001,
    RINGDOWN_ERR_OUTPUT_LEVEL = 5002,
};

// Which data file WriteToRingdownDebugFile writes.
enum RINGDOWN_CRDS_MACROS : INT { RINGDOWN_SNIFF_MACRO = 0, RINGDOWN_PULSE_MACRO = 1 };

// The analyser's serial settings, as given to Connect.
struct RingdownConnectionSettings {
    DWORD dwPortNumber = 0;
    DWORD dwReserved = 0; // kept, never read
    DWORD dwBaudRate = 0;
    BYTE byParity = 0;      // 0 none
    BYTE byFlowControl = 0; // bit mask of CComPort's flow control
    BYTE byDataBits = 0;
    BYTE byStopBits = 0; // 0 one
    DWORD dwInputBufferSize = 0;
    DWORD dwOutputBufferSize = 0;
    LONG lReadTimeout = 0;      // ms, for the port's read time-out
    DWORD dwReceiveTimeout = 0; // ms: the longest silence inside a reply
};

class CRingdownCRD {
public:
    // The longest command line sent, and the longest reply taken: a reply
    // that reaches this many characters without its CR fails the try.
    static constexpr int kMaxCommandLength = 1024;
    static constexpr int kMaxReplyLength = 4096;
    static constexpr int kTries = 3;
    static constexpr DWORD kRetryPauseMs = 50;
    static constexpr DWORD kPollMs = 15;

    static CRingdownCRD* GetInstance();
    static void Release();

    void Initialize();
    void CleanUp() {}

    int Connect(RingdownConnectionSettings settings);
    int Disconnect();
    bool IsConnected() const { return m_bConnected.load(); }

    int SendCommand(const CString& command, CString& error);
    int ReceiveCommand(CString& reply, CString& error);
    int SendAndReceive(const CString& command, CString& reply, CString& error, RingdownErrorCode& code);
    bool CheckForError(const CString& reply, CString& error, RingdownErrorCode& code);
    static int CheckForReties(int result, const CString& reply, RingdownErrorCode& code);
    static bool GetErrorMessage(const CString& number, CString& error, RingdownErrorCode& code);

    // 0 written; 1 when the data files are switched off; -1 (no folder, an
    // unknown file or oxidation mode, not writable), -2 (a folder has the
    // name) or -3 (a read-only file has it).
    int WriteToRingdownDebugFile(const CString& text, RINGDOWN_CRDS_MACROS macro);
    static BOOL ConfirmDestDir(const CString& folder);

    // The requests.
    int GetCommandResponse(RINGDOWN_COMMAND_REQUEST request, const CList<CString, const CString&>& arguments,
                           CString& reply, CString& error, RingdownErrorCode& code);
    int Command_Meas_GetConc(Ringdown_Meas_GetConcStruct& record, CString& error, RingdownErrorCode& code);
    int Command_Meas_GetConcEx(Ringdown_Meas_GetConcExStruct& record, CString& error,
                               RingdownErrorCode& code);
    int Command_Meas_Readvalues(Ringdown_Meas_ReadValues& record, CString& error, RingdownErrorCode& code);
    int Command_Instr_GetStatus(RingdownCRDSStatusStruct& record, CString& error, RingdownErrorCode& code);
    int Commane_Instr_GetError(PulseInstr_GetErrorStruct& record, CString& error, RingdownErrorCode& code);
    int Command_Pulse_GetBufferFirst(Ringdown_Pulse_GetBufferFirst& record, CString& error,
                                     RingdownErrorCode& code);
    int Command_Pulse_GetBuffer(Ringdown_Pulse_GetBuffer& record, CString& error, RingdownErrorCode& code);
    int Command_Pulse_GetStatus(Ringdown_Pulse_GetStatusStruct& record, CString& error,
                                RingdownErrorCode& code);
    int Command_Instr_ClearErrors(CString& reply, CString& error, RingdownErrorCode& code);
    int Command_Pulse_Trigger_ON(CString& reply, CString& error, RingdownErrorCode& code);
    int Command_Pulse_Triger_OFF(CString& reply, CString& error, RingdownErrorCode& code);
    int Command_Pulse_ClearBuffer(CString& reply, CString& error, RingdownErrorCode& code);
    int Command_Meas_ClearBuffer(CString& reply, CString& error, RingdownErrorCode& code);
    // 1 when the analyser answers its status request, else 0.
    int IsRingdownConnected(CString& error);

    // The reply parsers; each fills a record from a reply with its CR.
    static void ParseMeasGetConc(const CString& reply, Ringdown_Meas_GetConcStruct& record);
    static void ParseMeasGetConcEx(const CString& reply, Ringdown_Meas_GetConcExStruct& record);
    static void ParseMeasReadValues(const CString& reply, Ringdown_Meas_ReadValues& record);
    static void ParseInstrGetStatus(const CString& reply, RingdownCRDSStatusStruct& record);
    static void ParseInstrGetError(const CString& reply, PulseInstr_GetErrorStruct& record);
    static void ParsePulseGetBufferFirst(const CString& reply, Ringdown_Pulse_GetBufferFirst& record);
    static void ParsePulseGetBuffer(const CString& reply, Ringdown_Pulse_GetBuffer& record);
    static void ParsePulseGetStatus(const CString& reply, Ringdown_Pulse_GetStatusStruct& record);

    // The text helpers the parsers share.
    static void ParseResponseString(const CString& text, TCHAR separator,
                                    CList<CString, const CString&>& fields);
    static void ParseSingleString(const CString& text, TCHAR separator, CString& first, CString& rest);
    static void ParseSingleStringByWord(const CString& text, const CString& separator, CString& before,
                                        CString& after);
    static CString GetStringWithoutCR(const CString& text);
    // A number from the start of a reply field: a decimal integer, or the
    // longest leading floating-point number; no number, and a number too
    // large for its field, read as 0.
    static int ReadInteger(const CString& text);
    static double ReadDouble(const CString& text);
    static float ReadFloat(const CString& text);

    CRingdownCRD(const CRingdownCRD&) = delete;
    CRingdownCRD& operator=(const CRingdownCRD&) = delete;

private:
    CRingdownCRD() = default;
    friend class SingleInstance<CRingdownCRD>;
    virtual ~CRingdownCRD() = default;

    void SetConnectionSettings(const RingdownConnectionSettings& settings) { m_settings = settings; }
    bool InitializeTheComPort();
    void CloseComPort();
    int SendCommandInternal(const CString& command, CString& error);
    int SendCommandInternal(const BYTE* bytes, DWORD count, CString& error);
    int ReceiveCommandInternal(CString& reply, CString& error);
    int ReceiveCommandInternal(CString& reply, DWORD& received, CString& error);
    static int CreateRingdownCommandString(RINGDOWN_COMMAND_REQUEST request,
                                           const CList<CString, const CString&>& arguments, CString& command,
                                           CString& error);
    // The common frame of the requests: the exchange, the error check
    // (unless `checkError` is false) and the traces; `fill` takes the reply.
    template <class Fill>
    int RunCommand(RINGDOWN_COMMAND_REQUEST request, LPCTSTR name, bool checkError, CString& error,
                   RingdownErrorCode& code, Fill fill);
    int RunTextCommand(RINGDOWN_COMMAND_REQUEST request, LPCTSTR name, CString& reply, CString& error,
                       RingdownErrorCode& code);

    CComPort m_port;
    std::atomic<bool> m_bConnected{false};
    RingdownConnectionSettings m_settings;
    CCriticalSection m_linkLock;
    CCriticalSection m_fileLock;
};
