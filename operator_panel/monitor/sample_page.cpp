// The Sample page: its grid, how it follows the end-of-replicate and
// cleared-data stamps, the raw signals of the replicates, and its commands.
#include "operator_panel/monitor/sample_page.h"

#include <algorithm>

#include "operator_panel/monitor/page_grid.h"
#include "operator_panel/monitor/print_request.h"
#include "operator_panel/monitor/sample_rows.h"
#include "operator_panel/monitor/solids_in_use.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/core/number_parse.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"
#include "shared_types/protocol/data_buffers.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/sample_intro_settings.h"

namespace {

using panel_text::Text;

enum : UINT {
    kVialCaption = 1052,
    kVial = 1024,
    kSampleId = 1025,
    kGridPlace = 1017,
    kCrdsData = 1027,
    kPrint = 1185,
    kHelp = 1186,
};

constexpr UINT kGridFailed = 57580, kFetchFailed = 57496, kNothingToPrint = 2495, kSample = 1455;
constexpr UINT kVialHeading = 1523, kHelpTitle = 2501;
constexpr int kPrintingActivity = 6, kSampleReport = 4;
// Modes 29 to 33 enable the CRDS button. 34 lies just outside that range, so a reply without a
// mode leaves the button disabled.
constexpr int kFirstCrdsMode = 29, kLastCrdsMode = 33, kNoMode = 34;
// The peak plot keeps no more samples per trace than this.
constexpr std::size_t kMaxTraceSamples = 1500;
constexpr short kCentre = 1, kRight = 2;

struct Column {
    UINT heading;  // 0: none
    double factor; // percent of the grid's width
};
// Column 0 has neither heading nor width. The others total 102.5 percent, or 90 when column 5 is
// set to 0 by BuildGridHeader.
constexpr Column kLayout[sample_rows::kColumns] = {
    {0, 0}, {1473, 8}, {1474, 16}, {1529, 20}, {1472, 20}, {57856, 12.5}, {1531, 13.5}, {1532, 12.5},
};
// Positions in kLayout that BuildGridHeader treats specially; they must move along when the
// layout's order changes.
constexpr int kMassColumn = 3, kConcColumn = 4, kSomColumn = 5;
constexpr UINT kSolidsMass = 1537, kPercentCarbon = 1530;

// Pairs a trace kind with the member of the details that lists its results, so
// FetchReplicateTraces can run one loop over all five lists.
struct TraceList {
    PrimaryAnalysisMode kind;
    const OwnedList<CTOCSmplReplResults> CTOCSmplReplDetails::*list;
};
constexpr TraceList kTraceLists[] = {
    {PRIMARY_TIC, &CTOCSmplReplDetails::lstTIC}, {PRIMARY_TOC, &CTOCSmplReplDetails::lstTOC},
    {PRIMARY_TC, &CTOCSmplReplDetails::lstTC},   {PRIMARY_POC, &CTOCSmplReplDetails::lstPOC},
    {PRIMARY_TNB, &CTOCSmplReplDetails::lstTNb},
};

} // namespace

BEGIN_MESSAGE_MAP(CMonitorSampleDlg, CGreyPage)
ON_BN_CLICKED(CMonitorSampleDlg::kPeakGraphs, OnShowPeakGraphs)
ON_BN_CLICKED(kCrdsData, OnShowCRDSData)
ON_STN_CLICKED(kPrint, OnPrint)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

BOOL CMonitorSampleDlg::OnInitDialog() {
    CGreyPage::OnInitDialog();
    m_gridMade = CreateGridOver(m_grid, *this, kGridPlace, kGridId) != FALSE;
    // The page stays usable after this message: BuildGridHeader still sets the vial caption, and
    // the id and vial fields are still filled.
    if (!m_gridMade)
        AfxMessageBox(Text(kGridFailed));
    BuildGridHeader();
    GetDlgItem(kCrdsData)->EnableWindow(FALSE);
    return TRUE;
}

void CMonitorSampleDlg::DoDataExchange(CDataExchange* dx) {
    CGreyPage::DoDataExchange(dx);
    DDX_Text(dx, kSampleId, m_sampleId);
    DDX_Text(dx, kVial, m_vial);
}

// Runs at start, when the sample introduction changes and on each fill, because headings and
// widths depend on the solids state, the settings and the unit. It leaves the row count alone.
void CMonitorSampleDlg::BuildGridHeader() {
    const bool solids = IsSolidsInUse();
    CTOCCnfgSolids settings;
    FetchSolidsSettings(settings);
    SetDlgItemText(kVialCaption, Text(kVialHeading) + _T(" # : "));
    if (!m_gridMade)
        return;
    CRect client;
    if (CWnd* window = m_grid.GetGridWindow())
        window->GetClientRect(&client);
    const int width = client.Width();
    m_grid.SetEditable(FALSE);
    m_grid.SetColumnCount(sample_rows::kColumns);
    m_grid.SetFixedColumnCount(1);
    m_grid.SetFixedRowCount(1);
    m_grid.SetColHideEnabled(TRUE);
    for (short column = 0; column < sample_rows::kColumns; ++column) {
        CString heading = kLayout[column].heading != 0 ? Text(kLayout[column].heading) : CString();
        // With solids the mass and concentration columns get headings of their own; without them
        // the concentration heading carries the unit.
        if (column == kMassColumn && solids)
            heading = Text(kSolidsMass);
        else if (column == kConcColumn)
            heading = solids ? Text(kPercentCarbon) : FormatWithConcUnit(kLayout[column].heading);
        m_grid.SetItemTextEx(0, column, heading);
        m_grid.SetTextAlignment(0, column, kCentre);
    }
    for (short column = 0; column < sample_rows::kColumns; ++column) {
        double factor = kLayout[column].factor;
        // The column shows only when solids are the introduction in use and the setting is on.
        // Otherwise its width of 0 hides it, while its index stays valid for the rows.
        if (column == kSomColumn &&
            !(GetGlobalStatus().GetSampleIntroInUse() == SI_SOLIDS && settings.bShowSOMEverywhere != 0))
            factor = 0;
        // Fractions are cut off: at 500 pixels, 12.5 percent gives 6250 / 100, so 62.
        m_grid.SetColumnWidth(column, static_cast<short>(static_cast<int>(width * factor) / 100));
    }
}

// Clearing comes before fetching, so when one packet carries both changes the old traces go first
// and those of the new replicate stay.
LRESULT CMonitorSampleDlg::OnLifeLineUpdate() {
    if (GetSafeHwnd() == nullptr)
        return 0;
    const CTOCStatusStruct& status = GetGlobalStatus();
    if (status.GetSampleIntroInUse() != m_sampleIntro) {
        BuildGridHeader();
        m_sampleIntro = status.GetSampleIntroInUse();
    }
    // Drops the traces and the CRDS results; the grid's rows stay until the next successful fetch
    // replaces them.
    if (const int cleared = status.GetSmplReplDataClearedChangeCnt(); cleared != m_clearedStamp) {
        m_clearedStamp = cleared;
        m_traces.clear();
        m_peakViewer.SetTraces(&m_traces);
        GetDlgItem(kCrdsData)->EnableWindow(FALSE);
        m_crdsViewer.SetPulseResults(nullptr);
        m_crdsViewer.SetSniffResults(nullptr);
        m_crdsViewer.Refresh();
    }
    if (const int stamp = status.GetEOReplChangeCnt(); m_replicateStamp.IsDue(stamp))
        FetchSampleReplicates(stamp);
    // Set on each packet from the mode of the last successful fetch, so the button follows the
    // mode without a further request.
    GetDlgItem(kCrdsData)->EnableWindow(m_analysisMode >= kFirstCrdsMode && m_analysisMode <= kLastCrdsMode);
    m_crdsViewer.UpdateReplicateStamp(status.GetEOReplChangeCnt());
    return 0;
}

void CMonitorSampleDlg::FetchSampleReplicates(int stamp) {
    CTOCSmplReplDetails details;
    const int sent = SendPageRequest(_T("GetSampleRepl"), CString(), CString(), &details);
    if (sent < 0 || m_requestResult < 0) {
        // The stamp stays, so the next packet fetches again; the operator
        // hears of it once until a fetch succeeds.
        if (m_replicateStamp.FailedTellOnce())
            AfxMessageBox(Text(kFetchFailed) + m_requestError, MB_ICONSTOP);
        return;
    }
    m_replicateStamp.Succeeded(stamp);
    // Read the mode before the traces are fetched: each raw signal request goes through
    // SendPageRequest and overwrites m_requestOut1. Text that is no number gives 0, which is
    // outside the CRDS range as well.
    m_analysisMode = m_requestOut1.IsEmpty() ? kNoMode : _wtoi(m_requestOut1);
    // The conversion has to precede FillResultsGrid, which builds its rows from these same
    // details.
    ConvertReplDetailsUnits(&details, FALSE);
    FetchReplicateTraces(details);
    FillResultsGrid(details);
}

// Sends one request for each result whose raw file is not held yet. Traces gather over the
// replicates until the cleared-data stamp changes, so signals already received are not asked for
// again.
void CMonitorSampleDlg::FetchReplicateTraces(const CTOCSmplReplDetails& details) {
    for (const TraceList& kind : kTraceLists) {
        const OwnedList<CTOCSmplReplResults>& list = details.*kind.list;
        for (POSITION at = list.GetHeadPosition(); at != nullptr;) {
            const CTOCSmplReplResults* result = list.GetNext(at);
            if (result == nullptr || !IsNewTrace(*result))
                continue;
            ReplicatePeakTrace trace;
            trace.kind = kind.kind;
            trace.replicateNumber = static_cast<short>(result->nReplNum);
            trace.fileName = result->strRawFileName;
            trace.peakStart = result->nPeakStart;
            trace.peakEnd = result->nPeakEnd;
            // A signal that fails is left out without a message. As its file name is then not in
            // m_traces, the next successful replicate fetch tries it again.
            if (FetchRawSignal(trace) == 0)
                m_traces.push_back(std::move(trace));
        }
    }
    m_peakViewer.SetTraces(&m_traces);
}

// The raw file name, compared without regard to case, identifies a trace. Two results with the
// same name count as one, even from different lists.
BOOL CMonitorSampleDlg::IsNewTrace(const CTOCSmplReplResults& result) const {
    return std::none_of(m_traces.begin(), m_traces.end(), [&](const ReplicatePeakTrace& trace) {
        return trace.fileName.CompareNoCase(result.strRawFileName) == 0;
    });
}

// Returns 0 with the samples filled in, or -1 with the trace unloaded. PRIMARY_TNB is requested
// with "1", the other kinds with "0".
int CMonitorSampleDlg::FetchRawSignal(ReplicatePeakTrace& trace) {
    CTOCRawSignalDataBuffer buffer;
    const int sent = SendPageRequest(_T("GetRawSignalData"), trace.kind == PRIMARY_TNB ? _T("1") : _T("0"),
                                     trace.fileName, &buffer);
    if (sent < 0 || m_requestResult < 0)
        return -1;
    // The count is the device's word: never more than the buffer holds or
    // the trace keeps.
    const std::size_t count =
        std::min({static_cast<std::size_t>(buffer.m_wCount), buffer.m_wData.size(), kMaxTraceSamples});
    // For a count of 2000 and a buffer of 1800 the limit of 1500 applies. It also keeps the count
    // within the unsigned short below.
    trace.samples.assign(buffer.m_wData.begin(), buffer.m_wData.begin() + static_cast<std::ptrdiff_t>(count));
    trace.sampleCount = static_cast<unsigned short>(count);
    trace.loaded = true;
    return 0;
}

void CMonitorSampleDlg::FillResultsGrid(const CTOCSmplReplDetails& details) {
    const bool solids = IsSolidsInUse();
    if (m_gridMade) {
        if (const int rows = m_grid.GetRowCount(); rows > 1)
            m_grid.DeleteRowEx(1, static_cast<short>(rows - 1));
    }
    // The headings are built again with each fill so that they match the unit and solids state of
    // the values about to be written.
    BuildGridHeader();
    m_sampleId = details.strSmplNm;
    // Without a sample name the vial is blank too. The solids case comes after this and puts a
    // dash there in either event.
    m_vial = m_sampleId.IsEmpty() ? CString() : CTOCActiveSequence::GetVialNoString(details.nVialNum);
    if (solids)
        m_vial = _T("-");
    if (m_gridMade) {
        m_grid.SetRowCount(1);
        const sample_rows::Results results = sample_rows::Build(details, solids);
        // One row more than the results, for the header; results therefore start at index 1.
        m_grid.SetRowCount(static_cast<short>(results.rows.size() + 1));
        short index = 1;
        for (const sample_rows::Row& row : results.rows) {
            for (short column = 1; column < sample_rows::kColumns; ++column) {
                const CString& text = row.cells[static_cast<std::size_t>(column)];
                // Empty cells are passed over, so neither text nor alignment is set for them.
                if (text.IsEmpty())
                    continue;
                m_grid.SetItemTextEx(index, column, text);
                // Heading rows are centred throughout, average rows only in column 1 where their
                // label stands; the remaining cells are right-aligned.
                const bool centred = row.heading || (row.average && column == 1);
                m_grid.SetTextAlignment(index, column, centred ? kCentre : kRight);
            }
            // Rows without a colour of their own keep the grid's.
            if (row.back != sample_rows::kNoColour)
                SetRowColors(index, row.back, row.text);
            ++index;
        }
        if (CWnd* window = m_grid.GetGridWindow())
            window->Invalidate();
    }
    // Copies m_sampleId and m_vial to their controls through DoDataExchange. It stands outside the
    // grid test so that they show without a grid as well.
    UpdateData(FALSE);
}

void CMonitorSampleDlg::SetRowColors(short row, COLORREF back, COLORREF text) {
    for (short column = 1; column < sample_rows::kColumns; ++column) {
        m_grid.SetItemBkColorEx(row, column, back);
        m_grid.SetItemTextColorEx(row, column, text);
    }
}

void CMonitorSampleDlg::OnShowPeakGraphs() {
    m_peakViewer.SetTraces(&m_traces);
    m_peakViewer.DoModal();
}

void CMonitorSampleDlg::OnShowCRDSData() {
    m_crdsViewer.DoModal();
}

void CMonitorSampleDlg::OnPrint() {
    const CString variant = IsSolidsInUse() ? CString(_T("Solids")) : CString();
    CString reason;
    // Permission is asked before looking for a sample, so a refusal is what the operator hears
    // when both stand in the way.
    if (CanPerformActivity(kPrintingActivity, reason) != 0) {
        ShowPrintFailure(reason);
        return;
    }
    // The id is empty until a fill brings a named sample, which makes it the test for something to
    // print.
    if (m_sampleId.IsEmpty()) {
        CString text;
        text.Format(Text(kNothingToPrint), Text(kSample).GetString());
        AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
        return;
    }
    SendPrintRequest(this, kSampleReport, variant);
}

void CMonitorSampleDlg::OnHelp() {
    ShowHelp(_T("Mon-Sample.html"), Text(kHelpTitle));
}

// Empties the last outcome first, so a request that leaves them untouched cannot pass off an
// earlier reply as its own. Only the first output string is kept; callers must read it before the
// next request.
int CMonitorSampleDlg::SendPageRequest(LPCTSTR command, const CString& arg1, const CString& arg2,
                                       CObject* payloadOut) {
    CString out2, out3, out4, out5;
    m_requestResult = 0;
    m_requestError.Empty();
    m_requestOut1.Empty();
    return CUICommunication::SendRequest(_T("CORE"), command, 0, arg1, arg2, CString(), CString(), CString(),
                                         nullptr, payloadOut, m_requestResult, m_requestError, m_requestOut1,
                                         out2, out3, out4, out5);
}
