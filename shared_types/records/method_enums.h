#pragma once

// Enumerations of methods, sequences and results. Their values are stored in
// files and sent to the panel and the RSX PC, so they never change; each is
// written as a 32-bit integer. A damaged or foreign image may hold any 32-bit
// value: code that indexes a table by one checks the range first.
#include "platform/os/wintypes.h"

// The action taken when a calibration or QC criterion fails.
enum CalibFailure : INT {
    CALIB_FAILURE_CONTINUE = 0,
    CALIB_FAILURE_PROMPT = 1,
    CALIB_FAILURE_ABORT = 2,
    CALIB_FAILURE_RERUN = 3
};

// 0 internal; any other value external.
enum SpargeType : INT { SPARGE_INTERNAL = 0, SPARGE_EXTERNAL = 1 };

// 0 automatic; any other value manual.
enum PreProcDilutionType : INT { PREPROC_DILUTION_AUTOMATIC = 0, PREPROC_DILUTION_MANUAL = 1 };

// The kind of row of a sequence, a running sequence or a result.
enum SmplType : INT {
    SMPL_TYPE_SAMPLE = 0,
    SMPL_TYPE_CALIBRATION = 1,
    SMPL_TYPE_QC1 = 2,
    SMPL_TYPE_QC2 = 3,
    SMPL_TYPE_QC3 = 4,
    SMPL_TYPE_QC4 = 5,
    SMPL_TYPE_CHKSTD1 = 6,
    SMPL_TYPE_CHKSTD10 = 15,
    SMPL_TYPE_REAGENT_BLANK = 16,
    SMPL_TYPE_STANDARD = 17,
    SMPL_TYPE_QC_BLANK = 18,
    SMPL_TYPE_RW_STANDARD = 19,
    SMPL_TYPE_CLEAN_UP = 20,
    SMPL_TYPE_SST = 21,
    SMPL_TYPE_SST_RW = 22,
    SMPL_TYPE_SST_BENZOQUINONE = 23,
    SMPL_TYPE_SST_SUCROSE = 24,
    SMPL_TYPE_EMPTY = 25,
    SMPL_TYPE_CHKSTD11 = 26,
    SMPL_TYPE_CHKSTD12 = 27,
    SMPL_TYPE_NONE = -1, // the calibration standard type of a row that is no calibration row

    // The names the status record uses for the same values.
    SMPL_TYPE_CHECK_STD1 = SMPL_TYPE_CHKSTD1,
    SMPL_TYPE_CHECK_STD10 = SMPL_TYPE_CHKSTD10,
    SMPL_TYPE_CALIB_STD = SMPL_TYPE_STANDARD,
    SMPL_TYPE_REAGENT_WATER_STD = SMPL_TYPE_RW_STANDARD,
    SMPL_TYPE_SST_GROUP = SMPL_TYPE_SST,
    SMPL_TYPE_SST_REAGENT_WATER = SMPL_TYPE_SST_RW,
    SMPL_TYPE_EMPTY_ROW = SMPL_TYPE_EMPTY,
    SMPL_TYPE_CHECK_STD11 = SMPL_TYPE_CHKSTD11,
    SMPL_TYPE_CHECK_STD12 = SMPL_TYPE_CHKSTD12
};

// 1 normal; the panel shows every other value as high.
enum SmplPriority : INT { PRIORITY_HIGH = 0, PRIORITY_NORMAL = 1 };

// The verdict of one analysis kind of a sample.
enum StatusNotes : INT {
    NOTES_PASS = 0,
    NOTES_NONE = 1,
    NOTES_FAIL = 2,
    NOTES_FAIL_QC = 3,
    NOTES_FAIL_CK = 4,
    NOTES_FAIL_RSD = 5,
    NOTES_FAIL_SD = 6,
    NOTES_RANGE = 7,
    NOTES_FAIL_RF = 8,
    NOTES_FAIL_R2 = 9,
    NOTES_FAIL_OFFSET_AREA = 10,
    NOTES_FAIL_OFFSET_MASS = 11,
    NOTES_FAIL_BLANK = 12,
    NOTES_FAIL_QC_BLANK = 13
};
