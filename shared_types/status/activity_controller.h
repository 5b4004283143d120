#pragma once

// Decides which operation may start while others run: one bit per running
// activity, and a fixed table of the running activities that block each one,
// refined by the autosampler in use, an attached printer and a CRDS module.
//
// The controller is shared by the request handlers, the instrument core's
// threads and (on the panel) the life-line handler, so it holds a lock: a
// check and the set that follows it are one step, and setting and clearing
// bits from several threads never loses one.
#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "shared_types/records/enums.h"

class CActivityController {
public:
    enum ACTIVITY_MASK : INT {
        NO_ACTIVITY = -1,
        RUNNING_SEQUENCE = 0,
        RESET_ALARM = 1,
        LOAD_ACTIVE_SEQUENCE = 2,
        UNLOAD_ACTIVE_SEQUENCE = 3,
        UPDATE_ACTIVE_SEQUENCE = 4,
        CLEAR_RUN_LOG = 5,
        CONTEXT_PRINTING = 6,
        ACTIVATE_NAMED_CONFIG = 7,
        UPDATE_ROTARY_AS_CONFIG = 8,
        UPDATE_XYZ_AS_CONFIG = 9,
        UPDATE_ATLINE_AS_CONFIG = 10,
        UPDATE_SIPPER_CONFIG = 11,
        UPDATE_MANUAL_SYRINGE_CONFIG = 12,
        UPDATE_SYRINGE_PUMP = 13,
        UPDATE_CO2_DETECTOR = 14,
        UPDATE_N2_DETECTOR = 15,
        UPDATE_HEATED_ZONES = 16,
        UPDATE_AUTO_STARTUP_SHUTDOWN = 17,
        WAKEUP = 18,
        SHUTDOWN = 19,
        UPDATE_SYSTEM_REMINDERS = 20,
        UPDATE_LIMS_SETTINGS = 21,
        UPDATE_PREFERENCES = 22,
        UPDATE_DATE_TIME = 23,
        UPDATE_NETWORK_SETTINGS = 24,
        UPDATE_POWER_SAVE = 25,
        UPDATE_STYLUS_SETTINGS = 26,
        UPDATE_PEAK_SETTINGS = 27,
        UPDATE_PRINTER_SETTINGS = 28,
        UPDATE_DRAIN_SETTINGS = 29,
        UPDATE_EPC_EFC_SETTINGS = 30,
        UPDATE_SOLIDS_CONFIG = 31,
        ROTARY_AS_MAINTENANCE = 32,
        XYZ_AS_MAINTENANCE = 33,
        ATLINE_AS_MAINTENANCE = 34,
        SYRINGE_MAINTENANCE = 35,
        CHANGE_SYRINGE = 36,
        PRIME_SYRINGE = 37,
        HEATER_MAINTENANCE = 38,
        VALVE_MAINTENANCE = 39,
        CHAMBER_DRAIN = 40,
        EPC_CALIBRATION = 41,
        EFC_CALIBRATION = 42,
        UPDATE_SYSTEM_INFO = 43,
        UPDATE_SYSTEM_COUNTERS = 44,
        CHAMBER_RINSE = 45,
        SOLIDS_MAINTENANCE = 46,
        SKATE_OKAPI_MAINTENANCE = 47,
        SELF_TEST = 48,
        LEAK_TEST = 49,
        INSTRUMENT_LOG = 50,
        LOCAL_USER_SETTINGS = 51,
        LOCAL_AUDIT_SETTINGS = 52,
        LOCAL_AUDIT_LOG_SETTINGS = 53,
        SWITCH_USER = 54,
        POWER_UP = 55,
        UPDATE_RWRB_SETTINGS = 56,
        NOT_USED_57 = 57,
        GAS_SAVER_MODE = 58,
        UPDATE_CRDS_SOLIDS_CONFIG = 59,
        CRDS_OPERATIONS = 60
    };
    static constexpr int kActivityCount = 61;

    CActivityController();
    CActivityController(const CActivityController& other);
    CActivityController& operator=(const CActivityController& other);
    virtual ~CActivityController();

    // The process's controller, created with its names and an empty mask on first use.
    static CActivityController* GetInstance();
    // Deletes it; callers must no longer hold it.
    static void Release();

    // -1 with the refusal text when a running activity blocks it; otherwise sets its bit and returns 0.
    int SetActivity(ACTIVITY_MASK activity, CString& message);
    // Clears the bit; the message is not touched. Returns 0.
    int ResetActivity(ACTIVITY_MASK activity, CString& message);
    int ResetAllFlag();
    // 1 while the activity runs; 0 otherwise, and for values outside 0 to 60.
    int IsExecutingActivity(ACTIVITY_MASK activity) const;
    // 0 when nothing running blocks it (message untouched); else -1 and the
    // refusal text listing what blocks it.
    int CanPerformOperation(ACTIVITY_MASK activity, CString& message) const;

    // A snapshot of the mask: other threads change it while the caller reads.
    ULONGLONG GetActivityMask() const;
    void SetActivityMask(ULONGLONG mask);
    void SetActiveAutoSampler(SampleIntro autoSampler);
    void SetAttachPrinterFlag(int attached);
    void SetWithCRDSModule(int withCRDS);

private:
    static ULONGLONG GetBitMask(ACTIVITY_MASK activity);
    // The running activities that block the given one, for the present facts.
    ULONGLONG GetBlockConditionBitmask(ACTIVITY_MASK activity) const;
    // Appends a line per set bit; 0 when it appended one, -1 otherwise.
    int GetActivityList(ULONGLONG mask, CString& list) const;
    void LoadActivityName();
    int RefuseIfBlocked(ACTIVITY_MASK activity, CString& message) const;

    ULONGLONG m_ullActivityMask = 0;
    SampleIntro m_eActiveAutoSampler = SI_NONE;
    int m_nAttachPrinter = 0;
    int m_nWithCRDSModule = 0;
    CString m_astrActivityName[kActivityCount];
    mutable CCriticalSection m_lock;
};
