/*
 * Turns dates, vial numbers, sample types and masses into the texts of export fields. Nothing here
 * fails: a value without a text of its own becomes an empty text, a dash or the plain number, so
 * the calling line keeps its field count. Separators and, apart from the vial texts, quotes are
 * left to the caller.
 */
#include "local_records/export/export_render.h"

#include "local_records/records/sample_id_service.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/util/toc_gen_util.h"

namespace export_render {

namespace {

// Checked before any part of a date is read, since an invalid date-time has no usable year or
// hour.
bool Valid(const COleDateTime& when) {
    return when.GetStatus() == COleDateTime::valid;
}

} // namespace

CString DateText(const COleDateTime& when) {
    return Valid(when) ? FormatDisplayDate(when.GetYear(), when.GetMonth(), when.GetDay()) : CString();
}

CString TimeText(const COleDateTime& when) {
    return Valid(when) ? FormatDisplayTime(when.GetHour(), when.GetMinute(), when.GetSecond()) : CString();
}

CString DateTimeText(const COleDateTime& when) {
    if (!Valid(when)) {
        return TOCGenUtil::FormatDateTime(-1, -1, -1, -1, -1, -1);
    }
    return TOCGenUtil::FormatDateTime(when.GetYear(), when.GetMonth(), when.GetDay(), when.GetHour(),
                                      when.GetMinute(), when.GetSecond());
}

// Two ranges share the "Std#" text: 1001 to 1016 give 1 to 16 and 2001 to 2003 give 1 to 3, so
// 1002 and 2002 both read "Std#2". 2004 to 2007 become "QC#1" to "QC#4". A number outside these
// ranges, such as 1017, is written as it is, without quotes.
CString VialText(int vial) {
    CString text;
    if (vial == 0) {
        text = _T("-");
    } else if (vial >= 2001 && vial <= 2003) {
        text.Format(_T("\"Std#%d\""), vial - 2000);
    } else if (vial >= 1001 && vial <= 1016) {
        text.Format(_T("\"Std#%d\""), vial - 1000);
    } else if (vial == 2000) {
        text = _T("\"Rinse\"");
    } else if (vial >= 2004 && vial <= 2007) {
        text.Format(_T("\"QC#%d\""), vial - 2003);
    } else {
        text.Format(_T("%d"), vial);
    }
    return text;
}

CString SampleTypeText(const CTOCActiveSequenceRow& row) {
    const int type = row.smplType;
    CString text;
    if (type == SMPL_TYPE_SAMPLE) {
        text = _T("Sample");
    } else if (type >= SMPL_TYPE_QC1 && type <= SMPL_TYPE_QC4) {
        // The number is the distance from the first type of the range, so these constants must
        // stay consecutive.
        text.Format(_T("QC#%d"), type - SMPL_TYPE_QC1 + 1);
    } else if (type >= SMPL_TYPE_CHKSTD1 && type <= SMPL_TYPE_CHKSTD10) {
        text.Format(_T("CkStd#%d"), type - SMPL_TYPE_CHKSTD1 + 1);
    } else if (type == SMPL_TYPE_CHKSTD11 || type == SMPL_TYPE_CHKSTD12) {
        // Check standards 11 and 12 count from a base of their own and need not follow the tenth
        // in value.
        text.Format(_T("CkStd#%d"), type - SMPL_TYPE_CHKSTD11 + 11);
    } else if (type == SMPL_TYPE_REAGENT_BLANK) {
        text = _T("Reagent Blank");
    } else if (type == SMPL_TYPE_STANDARD) {
        // Standard number 0 stands for the reagent water, so no "Std#0" is ever written.
        if (row.nStdNo == 0) {
            text = _T("Reagent Water");
        } else {
            text.Format(_T("Std#%d"), row.nStdNo);
        }
    } else if (type == SMPL_TYPE_QC_BLANK) {
        text = _T("QC Blank");
    } else if (type == SMPL_TYPE_CLEAN_UP) {
        text = _T("CleanUp");
    } else if (type == SMPL_TYPE_SST) {
        text = _T("SST");
    } else if (type == SMPL_TYPE_SST_RW) {
        text = _T("Reagent Water");
    } else if (type == SMPL_TYPE_SST_BENZOQUINONE) {
        text = _T("500 ppb Benzoquinone");
    } else if (type == SMPL_TYPE_SST_SUCROSE) {
        text = _T("500 ppb Sucrose");
    } else {
        text = _T("-");
    }
    return text;
}

// The format must take exactly one double, as nothing here checks it.
CString Fixed(LPCTSTR format, double value) {
    CString text;
    text.Format(format, value);
    return text;
}

CString SolidsMassText(const CTOCActiveSequenceRow& row) {
    // Only a negative mass means that none was given; zero is written as "0.000". A stored 0.0125
    // gives "12.500".
    if (row.dSampleMass < 0.0) {
        return CString(_T("-"));
    }
    CString text;
    text.Format(_T("%.3lf"), row.dSampleMass * 1000.0);
    return text;
}

} // namespace export_render
