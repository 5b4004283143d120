/*
 * Turns result headers, replicates and sample summaries into comma-separated records and appends
 * them to one text file. Each Create method builds its whole text first and hands it to Write,
 * which asks GetCSVOutputPath for the folder and appends under the service's lock. The active
 * configuration is read anew for each write, so a changed folder or a switched-off output takes
 * effect with the next record.
 */
#include "local_records/export/csv_output_service.h"

#include "local_records/export/export_line.h"
#include "local_records/export/export_render.h"
#include "local_records/export/inside_folder.h"
#include "local_records/settings/active_service.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// The numbers down to kFalse are ids of texts loaded through TOCGenUtil::LoadStringW; the first
// two are the reasons GetCSVOutputPath gives.
constexpr UINT kNoSettings = 2173;
constexpr UINT kNotEnabled = 2376;
constexpr UINT kRecordTagRLH = 2517;
constexpr UINT kTrue = 2182;
constexpr UINT kFalse = 2998;
constexpr char kFileName[] = "CSVOutputFile.txt";

struct ModeText {
    PrimaryAnalysisMode mode;
    UINT text;
};
// The order of the replicate records, and the names this file gives the modes.
constexpr ModeText kModes[] = {
    {PRIMARY_TIC, 2207}, {PRIMARY_TOC, 2658}, {PRIMARY_TC, 2332}, {PRIMARY_POC, 2579}, {PRIMARY_TNB, 2195}};

// A mode that is not in kModes gives an empty text; the callers still add it as a field, so the
// later fields keep their places.
CString ModeName(PrimaryAnalysisMode mode) {
    for (const ModeText& entry : kModes) {
        if (entry.mode == mode) {
            return TOCGenUtil::LoadStringW(entry.text);
        }
    }
    return CString();
}

export_line::Line NewLine() {
    return export_line::Line(_T(","), true);
}

// Twelve fields known only by their place, from the RPD tag to the outlier text, so a new one
// belongs at the end. The mode comes from the list the replicate was found in, not from the
// replicate itself.
CString ReplicateRecord(const CTOCSmplReplDetails& details, const CTOCSmplReplResults& result,
                        PrimaryAnalysisMode list) {
    export_line::Line line = NewLine();
    line.Bare(_T("RPD"))
        .Outside(details.strResultName)
        .Outside(details.strSmplNm)
        .Number(_T("%d"), result.nReplNum);
    line.Quoted(ModeName(list)).Number(_T("%d"), result.nPeakStart).Number(_T("%d"), result.nPeakEnd);
    line.Number(_T("%f"), result.dArea).Number(_T("%f"), result.dMass).Number(_T("%f"), result.dConc);
    line.Outside(result.strRawFileName)
        .Quoted(TOCGenUtil::LoadStringW(result.bOutlier != 0 ? kTrue : kFalse));
    return line.End();
}

// Goes through the modes in the order of kModes. With three TOC and three TC replicates, lastOnly
// gives two records, the third of each list; otherwise there are six, the TOC ones first.
CString ReplicateRecords(const CTOCSmplReplDetails& details, bool lastOnly) {
    CString text;
    for (const ModeText& entry : kModes) {
        const OwnedList<CTOCSmplReplResults>* list = details.GetSampleReplicateResultList(entry.mode);
        // Also protects GetTail below, which needs a list with at least one entry.
        if (list == nullptr || list->IsEmpty()) {
            continue;
        }
        if (lastOnly) {
            text += ReplicateRecord(details, *list->GetTail(), entry.mode);
            continue;
        }
        for (POSITION p = list->GetHeadPosition(); p != nullptr;) {
            text += ReplicateRecord(details, *list->GetNext(p), entry.mode);
        }
    }
    return text;
}

} // namespace

// Zero means enabled, so the result must not be tested as a bool. The path and the reason are
// dropped.
int CTOCCSVOutputService::IsCSVOutputEnabled(const WCHAR* user) {
    CString path;
    CString error;
    return GetCSVOutputPath(user, path, error) == 0 ? 0 : -1;
}

int CTOCCSVOutputService::GetCSVOutputPath(const WCHAR*, CString& path, CString& error) {
    // Emptied first, so a refused call leaves no earlier folder in the caller's variable.
    path.Empty();
    CActiveService* active = CActiveService::GetInstance();
    TOCConfigStruct config;
    const int result = active != nullptr ? active->GetActiveConfiguration(&config, error) : -1;
    if (result != 0) {
        // Replaces whatever reason the configuration service gave by one general text, while its
        // result code is passed on.
        error = TOCGenUtil::LoadStringW(kNoSettings);
        return result;
    }
    if (config.bUseCSVOutput != 1) {
        error = TOCGenUtil::LoadStringW(kNotEnabled);
        return -1;
    }
    path = config.strCSVOutputPath;
    return 0;
}

// Both header records have the same tag and fields; second only chooses the reset time instead of
// the start time.
int CTOCCSVOutputService::HeaderRecord(const WCHAR* user, const CTOCResultHeader* result, bool second) {
    if (result == nullptr) {
        return -1;
    }
    export_line::Line line = NewLine();
    line.Bare(TOCGenUtil::LoadStringW(kRecordTagRLH))
        .Outside(result->strInstrumentID)
        .Outside(result->strUserID);
    line.Outside(result->strResultName);
    line.Quoted(export_render::DateTimeText(second ? result->oleDtsReset : result->oleDtsStart));
    return Write(user, line.Outside(result->strComments).End());
}

int CTOCCSVOutputService::CreateResultHdrForCSVOutput(const WCHAR* user, CTOCResultHeader* result) {
    return HeaderRecord(user, result, false);
}

int CTOCCSVOutputService::CreateSequenceDetailForCSVOutput(const WCHAR* user, CTOCResultHeader* result) {
    return HeaderRecord(user, result, true);
}

int CTOCCSVOutputService::CreateSmplReplResultForCSVOutput(const WCHAR* user, CTOCSmplReplDetails* details,
                                                           int) {
    if (details == nullptr) {
        return -1;
    }
    // Writes the last replicate of each mode, so a second call before a list has grown appends the
    // same record again.
    return Write(user, ReplicateRecords(*details, true));
}

int CTOCCSVOutputService::CreateSmplResultHeaderForCSVOutput(const WCHAR* user, CTOCSmplResultsHeader* header,
                                                             CTOCSmplReplDetails* details,
                                                             int allReplicates) {
    if (header == nullptr) {
        return -1;
    }
    // Replicates go in front of the summary lines of the same sample. Only the value 1 asks for
    // them, and without details the summary is still written: three replicates and one summary
    // detail make four lines, appended together.
    CString text = allReplicates == 1 && details != nullptr ? ReplicateRecords(*details, false) : CString();
    for (POSITION p = header->lstDetails.GetHeadPosition(); p != nullptr;) {
        const CTOCSmplResultsDetail* detail = header->lstDetails.GetNext(p);
        export_line::Line line = NewLine();
        line.Bare(_T("SSD"))
            .Outside(header->strInstrumentID)
            .Outside(header->strResultName)
            .Outside(header->strSmplNm);
        line.Quoted(ModeName(detail->pamMode))
            .Number(_T("%f"), detail->dAvgArea)
            .Number(_T("%f"), detail->dAvgMass);
        line.Number(_T("%f"), detail->dAvgConc)
            .Number(_T("%f"), detail->dStdDev)
            .Number(_T("%f"), detail->dRelStdDev);
        text += line.Quoted(CTOCSmplResultsDetail::GetNotesString(detail->snNotes)).End();
    }
    return Write(user, text);
}

int CTOCCSVOutputService::Write(const WCHAR* user, const CString& text) {
    // Held over both the folder lookup and the append, so texts from two threads do not mix. The
    // mutex is not recursive: nothing called from here may call Write again.
    std::lock_guard held(m_lock);
    CString folder;
    CString error;
    if (GetCSVOutputPath(user, folder, error) != 0) {
        return -1;
    }
    return CreateFileForCSVOutput(folder, text);
}

int CTOCCSVOutputService::CreateFileForCSVOutput(const CString& folder, const CString& text) {
    // The folder is converted to UTF-8 before the narrow file name is added. A folder D:\Out gives
    // D:\Out\CSVOutputFile.txt.
    return inside_folder::WriteText((folder + _T("\\")).ToUtf8() + kFileName, text.ToUtf8(), true);
}
