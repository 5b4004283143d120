#pragma once

// Enumerations that the configuration records store. Their values are part of
// the stored files and of the messages to the panel and the RSX PC, so they
// are fixed; each is written as a 32-bit integer. A fixed underlying type keeps
// every 32-bit value that a damaged or foreign image may hold a valid value of
// the enumeration: users that index a table by one check its range first.
#include "platform/os/wintypes.h"

enum TOCOxidationMode : INT {
    OXIDATION_MODE_NONE = 0,
    OXIDATION_MODE_WET_CHEMISTRY = 1,
    OXIDATION_MODE_COMBUSTION = 2,
    OXIDATION_MODE_SOLIDS = 3
};

enum SampleIntro : INT {
    SI_NONE = 0,
    SI_ROTARY_AS = 1,
    SI_XYZ_AS = 2,
    SI_MANUAL_SYRINGE = 3,
    SI_SIPPER = 4,
    SI_ATLINE_AS = 5,
    SI_SOLIDS = 6,
    // Older images kept the solids module with the CRDS analyser as a device of
    // its own; loading turns it into SI_SOLIDS with the CRDS flag set.
    SI_SOLIDS_CRDS_OLD = 7
};

// Syringe size in microlitres.
enum SyringeSize : INT {
    SYRINGE_NONE = 0,
    SYRINGE_100UL = 100,
    SYRINGE_500UL = 500,
    SYRINGE_1ML = 1000,
    SYRINGE_2_5ML = 2500,
    SYRINGE_5ML = 5000,
    SYRINGE_10ML = 10000,
    SYRINGE_25ML = 25000
};

enum SequenceRuntype : INT { SEQ_RUN_SIMPLE = 0, SEQ_RUN_MULTIPLEXING = 1 };

enum RelayPurpose : INT {
    RELAY_NOT_SELECTED = 0,
    RELAY_REMOTE_START = 1,
    RELAY_REMOTE_STOP = 2,
    RELAY_SYSTEM_ERROR = 3,
    RELAY_END_OF_SEQUENCE = 4,
    RELAY_END_OF_SAMPLE = 5,
    RELAY_END_OF_REPLICATE = 6,
    RELAY_CONC_TIC = 7,
    RELAY_CONC_TOC = 8,
    RELAY_CONC_TC = 9,
    RELAY_CONC_TNB = 10,
    RELAY_CONC_POC = 11,
    RELAY_FAIL_CK_STD = 12,
    RELAY_FAIL_QC = 13,
    RELAY_FAIL_CALIBRATION = 14,
    // The four expansion-relay purposes of the at-line autosampler.
    RELAY_ATLINE_1 = 16,
    RELAY_ATLINE_2 = 17,
    RELAY_ATLINE_3 = 18,
    RELAY_ATLINE_4 = 19
};

enum RelayInputFreq : INT {
    INPUT_FREQ_NOT_SELECTED = 0,
    INPUT_FREQ_ONCE_PER_SAMPLE = 1,
    INPUT_FREQ_ONCE_PER_SEQUENCE = 2,
    INPUT_FREQ_ONCE_PER_REPLICATE = 3
};

enum RelayAction : INT { ACTION_NOT_SELECTED = 0, ACTION_CONTINUE = 1, ACTION_PROMPT = 2, ACTION_ABORT = 3 };

enum ResetAlarmsAfter : INT {
    RESET_NOT_SELECTED = 0,
    RESET_USER_ACK_ONLY = 1,
    RESET_END_OF_REPLICATION = 2,
    RESET_END_OF_SAMPLE = 3
};

enum OutputFrequency : INT {
    OUTPUT_NOT_SELECTED = 0,
    OUTPUT_ONCE_PER_SAMPLE = 1,
    OUTPUT_ONCE_PER_REPLICATE = 2
};

enum OutputDataFormat : INT {
    FORMAT_NOT_SELECTED = 0,
    FORMAT_CONC_TIC = 1,
    FORMAT_CONC_TOC = 2,
    FORMAT_CONC_TC = 3,
    FORMAT_CONC_TNB = 4,
    FORMAT_CONC_POC = 5,
    FORMAT_CONC_QC1 = 6,
    FORMAT_CONC_QC2 = 7,
    FORMAT_CONC_QC3 = 8,
    FORMAT_CONC_QC4 = 9,
    FORMAT_MASS_TIC = 10,
    FORMAT_MASS_TOC = 11,
    FORMAT_MASS_TC = 12,
    FORMAT_MASS_TNB = 13,
    FORMAT_MASS_POC = 14
};

enum CarrierGasMode : INT { CARRIER_GAS_N2_O2 = 1, CARRIER_GAS_HE = 2 };

// When automatic start-up or shut-down happens.
enum Occurrence : INT { OCCURS_WEEKDAYS_ONLY = 0, OCCURS_EVERY_DAY = 1, OCCURS_NEVER = 2 };

// Column separator of the CSV and LIMS export files.
enum DelimitedFormat : INT { DELIMITED_TAB = 1, DELIMITED_SPACE = 2, DELIMITED_COMMA = 3 };

// How often the CSV and LIMS exports write.
enum ExportFrequency : INT {
    EXPORT_ONCE_PER_REPLICATE = 0,
    EXPORT_ONCE_PER_SAMPLE = 1,
    EXPORT_ONCE_PER_SEQUENCE = 2
};

enum VolUnits : INT { VOL_UNIT_ML = 0, VOL_UNIT_UL = 1 };

enum ConcUnits : INT { CONC_UNIT_PPM = 0, CONC_UNIT_PPB = 1, CONC_UNIT_MGC = 2 };

enum ParityType : INT { PARITY_NONE = 0, PARITY_ODD = 1, PARITY_EVEN = 2, PARITY_MARK = 3, PARITY_SPACE = 4 };

enum FlowControlType : INT { FLOW_NONE = 0, FLOW_DTR_DSR = 1, FLOW_RTS_CTS = 2, FLOW_XON_XOFF = 4 };

// Every 1, 7, 14 or 30 days.
enum ReminderFrequency : INT {
    REMIND_EVERY_DAY = 0,
    REMIND_EVERY_WEEK = 1,
    REMIND_EVERY_2_WEEKS = 2,
    REMIND_EVERY_MONTH = 3
};

enum SmplTrayTypeRotaryAS : INT { ROTARY_TRAY_88_VIALS_40ML = 0, ROTARY_TRAY_14ML_VIALS = 1 };

enum SmplTrayTypeXYZAS : INT { XYZ_TRAY_4_RACKS_24_VIALS_40ML = 0 };

enum StdTrayTypeXYZAS : INT { XYZ_STD_RACK_12_VIALS_40ML = 0 };

// 0 open vials; any other value closed vials.
enum VialType : INT { VIAL_OPEN = 0, VIAL_CLOSED = 1 };

// Commands of the CRDS analyser. The codes belong to the engine's CRDS
// command protocol; the records carry them without interpreting them.
enum RINGDOWN_COMMAND_REQUEST : INT {};
