// The Sequence page's grid and how it follows the life line: the header of
// the sample introduction in use, one grid row per row of the active
// sequence, and the colours of the samples done, being prepared and being
// processed.
#include "operator_panel/monitor/sequence_page.h"

#include <algorithm>
#include <climits>

#include "operator_panel/monitor/failure_reason.h"
#include "operator_panel/monitor/page_grid.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

using panel_text::Text;

enum : UINT {
    kLoad = 1020,
    kUnload = 1175,
    kGridPlace = 1017,
    kAddInsert = 1023,
    kRemove = 1071,
    kName = 1021,
    kModified = 1022,
    kPrint = 1185,
    kHelp = 1186,
};

constexpr UINT kGridFailed = 2036, kUnableToRetrieve = 1588, kActiveSequence = 1603;
// COLORREF keeps red in the lowest byte, so 0xFAC044 is a light blue, 0x80FFFF a light yellow and
// 0x00FF00 green.
constexpr COLORREF kNotReached = 0xFFFFFF, kStarted = 0xFAC044, kPreparing = 0x80FFFF, kProcessing = 0x00FF00;
constexpr short kLeft = 0, kCentre = 1, kRight = 2;
constexpr int kColumns = 10;

// The widths add up to 21.2 units, or 19.0 without the mass column, so the last columns reach past
// the right edge of a grid that is 17.7 units wide.
struct Column {
    UINT heading; // 0: none
    double width; // in units of a 17.7th of the grid's width
    short alignment;
};
constexpr Column kLayout[kColumns] = {
    {0, 1.2, kRight},   {1523, 1.3, kRight}, {1476, 2.8, kLeft},  {57919, 2.2, kRight}, {1473, 1.5, kRight},
    {1454, 5.2, kLeft}, {1477, 2.0, kLeft},  {1525, 1.0, kRight}, {1526, 1.0, kLeft},   {1479, 3.0, kLeft},
};
// Must stay the index of the mass entry in kLayout and of the cell that AddGridRow fills with the
// mass text.
constexpr int kMassColumn = 3;

bool IsRunning() {
    return GetGlobalStatus().GetOperationalMode() == 1;
}

bool ShowsMass() {
    return IsSolidsModuleInstalled() && GetGlobalStatus().GetSampleIntroInUse() == SI_SOLIDS;
}

CString NumberText(LPCTSTR format, int value) {
    CString text;
    text.Format(format, value);
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(CMonitorSequenceDlg, CGreyPage)
ON_BN_CLICKED(kLoad, OnLoadActiveSequence)
ON_BN_CLICKED(kAddInsert, OnAddInsertSamples)
ON_BN_CLICKED(kRemove, OnRemoveSample)
ON_BN_CLICKED(kUnload, OnUnloadActiveSequence)
ON_STN_CLICKED(kPrint, OnPrint)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

BOOL CMonitorSequenceDlg::OnInitDialog() {
    CGreyPage::OnInitDialog();
    m_gridMade = CreateGridOver(m_grid, *this, kGridPlace, kGridId) != FALSE;
    if (!m_gridMade)
        AfxMessageBox(Text(kGridFailed));
    // Remembered so that OnLifeLineUpdate can tell when the introduction changes and the header
    // has to be rebuilt.
    m_sampleIntro = GetGlobalStatus().GetSampleIntroInUse();
    BuildGridHeader();
    UpdateButtons();
    return TRUE;
}

// Runs both ways. When saving, only the name is exchanged; when showing, the modification time and
// the whole grid are rebuilt too, so each UpdateData(FALSE) also drops the row colours.
void CMonitorSequenceDlg::DoDataExchange(CDataExchange* dx) {
    CGreyPage::DoDataExchange(dx);
    DDX_Text(dx, kName, m_sequence.strSeqNm);
    if (dx->m_bSaveAndValidate)
        return;
    CString modified;
    if (!m_sequence.strSeqNm.IsEmpty()) {
        COleDateTime time = m_sequence.oleDtsLastModifiedDts;
        modified = TOCGenUtil::FormatDateTime(time);
    }
    SetDlgItemText(kModified, modified);
    FillGrid();
}

void CMonitorSequenceDlg::BuildGridHeader() {
    if (!m_gridMade)
        return;
    CRect client;
    if (CWnd* window = m_grid.GetGridWindow())
        window->GetClientRect(&client);
    // The factor is 1 / 17.7: a client area 885 pixels wide gives a unit of 50, and the first
    // column gets 1.2 * 50 = 60 pixels.
    const double unit = client.Width() * 0.05649717514124294;
    m_grid.SetColumnCount(kColumns);
    // Cuts the grid down to its heading, so a caller that rebuilds the header later has to fill
    // the rows again.
    m_grid.SetRowCount(1);
    m_grid.SetFixedColumnCount(1);
    m_grid.SetFixedRowCount(1);
    m_grid.SetSingleRowSelection(TRUE);
    const bool mass = ShowsMass();
    for (short column = 0; column < kColumns; ++column) {
        const Column& layout = kLayout[column];
        const bool shown = column != kMassColumn || mass;
        m_grid.SetItemTextEx(0, column, layout.heading != 0 && shown ? Text(layout.heading) : CString());
        m_grid.SetTextAlignment(0, column, kCentre);
        // The mass column is hidden by zero width instead of being left out, which keeps the
        // indices of the columns after it the same in both layouts.
        m_grid.SetColumnWidth(column, shown ? static_cast<short>(layout.width * unit) : 0);
    }
    m_grid.SetEditable(FALSE);
}

void CMonitorSequenceDlg::FillGrid() {
    if (!m_gridMade)
        return;
    // AddGridRow appends, so without this the old rows would stay above the new ones. Adding in
    // sequence order makes grid row n the nth row of the sequence, which Recolour depends on.
    ClearGridRows(m_grid);
    for (const CTOCActiveSequenceRow* row : Rows())
        AddGridRow(*row);
    if (CWnd* window = m_grid.GetGridWindow())
        window->Invalidate();
}

void CMonitorSequenceDlg::AddGridRow(const CTOCActiveSequenceRow& row) {
    // The old count is the index of the new row: with just the heading the count is 1, and the
    // first sample lands in row 1.
    const auto at = static_cast<short>(m_grid.GetRowCount());
    m_grid.SetRowCount(static_cast<short>(at + 1));
    // The star is tested first, so an inserted row shows its number even when that is negative: 12
    // gives "12*" and -1 gives "-1*". Numbers above 32767 go in as text because the integer cell
    // is given a short, in which 40000 would turn into -25536.
    if (row.usOperatorInserted == 1)
        m_grid.SetItemTextEx(at, 0, NumberText(_T("%d*"), row.nSeqRowID));
    else if (row.nSeqRowID < 0)
        m_grid.SetItemTextEx(at, 0, _T("-"));
    else if (row.nSeqRowID <= SHRT_MAX)
        m_grid.SetItemIntEx(at, 0, static_cast<short>(row.nSeqRowID));
    else
        m_grid.SetItemTextEx(at, 0, NumberText(_T("%d"), row.nSeqRowID));
    const bool solids = sequence_rows::IsSolidsMethod(row);
    m_grid.SetItemTextEx(at, 1,
                         solids ? CString(_T("-")) : CTOCActiveSequence::GetVialNoString(row.nVialNum));
    m_grid.SetItemTextEx(at, 2, row.strSmplID);
    m_grid.SetItemTextEx(at, 3, sequence_rows::MassText(row));
    m_grid.SetItemTextEx(at, 4, row.usReps == 0 ? CString(_T("-")) : NumberText(_T("%d"), row.usReps));
    m_grid.SetItemTextEx(at, 5, row.strPrimaryMthNm.IsEmpty() ? CString(_T("-")) : row.strPrimaryMthNm);
    m_grid.SetItemTextEx(at, 6, sequence_rows::TypeText(row));
    m_grid.SetItemTextEx(
        at, 7, row.nDilutionFactor == 0 ? CString(_T("-")) : NumberText(_T("%d:1"), row.nDilutionFactor));
    m_grid.SetItemTextEx(at, 8, row.nSmplPriority == 1 ? CString(_T("-")) : Text(1559));
    m_grid.SetItemTextEx(at, 9, row.strComments);
    for (short column = 0; column < kColumns; ++column)
        m_grid.SetTextAlignment(at, column, kLayout[column].alignment);
}

// Column 0 is the fixed one and keeps its own colour.
void CMonitorSequenceDlg::SetRowBkColor(COLORREF color, int row) {
    for (short column = 1; column < kColumns; ++column)
        m_grid.SetItemBkColorEx(static_cast<short>(row), column, color);
}

// Counts the heading row. It is 0 when the grid could not be made, so loops that start at row 1 do
// nothing.
int CMonitorSequenceDlg::GridRows() const {
    return m_gridMade ? m_grid.GetRowCount() : 0;
}

void CMonitorSequenceDlg::UpdateButtons() {
    const bool named = !m_sequence.strSeqNm.IsEmpty();
    const auto enable = [this](UINT id, bool on) {
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(on ? TRUE : FALSE);
    };
    enable(kLoad, !IsRunning());
    enable(kUnload, !IsRunning() && named);
    enable(kAddInsert, named);
    enable(kRemove, named);
}

// Called with each status update. A changed introduction rebuilds the header first, then a due
// sequence is fetched, and the progress is read last, because it depends on the number of grid
// rows that the fetch may have changed.
LRESULT CMonitorSequenceDlg::OnLifeLineUpdate() {
    if (GetSafeHwnd() == nullptr)
        return 0;
    const CTOCStatusStruct& status = GetGlobalStatus();
    if (status.GetSampleIntroInUse() != m_sampleIntro) {
        m_sampleIntro = status.GetSampleIntroInUse();
        BuildGridHeader();
        FillGrid();
    }
    bool fetched = false;
    if (const int stamp = status.GetActvSeqChangeCnt(); m_sequenceStamp.IsDue(stamp)) {
        FetchSequence(stamp);
        fetched = true;
    }
    const sequence_rows::Progress progress = sequence_rows::ReadProgress(status, GridRows());
    // With the same progress and no new rows the colours still hold, but the running state may
    // have changed, so the buttons are brought up to date all the same.
    if (progress == m_shown && !fetched) {
        UpdateButtons();
        return 0;
    }
    Recolour(progress);
    return 0;
}

void CMonitorSequenceDlg::FetchSequence(int stamp) {
    CTOCActiveSequence received;
    // Cleared so that the result of an earlier request cannot be taken for this one's.
    m_requestResult = 0;
    const int sent = SendSequenceRequest(_T("GetActiveSequence"), 0, CString(), nullptr, &received);
    // Stricter than the commands, which accept any result that is not negative: here both values
    // must be exactly 0 before the stamp counts as fetched.
    if (sent == 0 && m_requestResult == 0) {
        m_sequenceStamp.Succeeded(stamp);
        ShowSequence(received);
        return;
    }
    // The stamp stays, so the next packet fetches again; the operator hears
    // of it once until a fetch succeeds.
    if (m_sequenceStamp.FailedTellOnce())
        ShowFailure(kUnableToRetrieve, true, FailureReason(m_requestError), MB_ICONSTOP | MB_TOPMOST);
}

// `received` must not be m_sequence itself, which is cleaned up before the copy is made.
void CMonitorSequenceDlg::ShowSequence(const CTOCActiveSequence& received) {
    m_sequence.CleanUp();
    m_sequence = received;
    // Stands for no progress shown yet. The refilled rows have lost their colours, and this
    // difference makes the next status update paint them again.
    m_shown.processing1 = m_shown.processing2 = -999;
    UpdateData(FALSE);
}

// Paints in layers, later ones over earlier ones: all rows white, then those started, being
// prepared and being processed.
void CMonitorSequenceDlg::Recolour(const sequence_rows::Progress& progress) {
    const int gridRows = GridRows();
    for (int row = 1; row < gridRows; ++row)
        SetRowBkColor(kNotReached, row);
    // The status may name rows that the grid does not have yet. With three samples gridRows is 4,
    // so a progress of 4 ends here; m_shown stays as it was, and a later update tries again.
    if (std::max(progress.processing1, progress.processing2) >= gridRows || progress.preparing >= gridRows)
        return;
    const sequence_rows::Rows rows = Rows();
    m_shown = progress;
    // 0 when nothing has started, which makes the range 1 to 0 below empty.
    m_lastDoneRow =
        progress.highestStarted >= 1 ? sequence_rows::FindLastRowOfSample(rows, progress.highestStarted) : 0;
    // Holds the range to 1 and gridRows - 1, so the heading and rows outside the grid are never
    // touched.
    const auto paint = [&](int first, int last, COLORREF color) {
        for (int row = std::max(first, 1); row <= std::min(last, gridRows - 1); ++row)
            SetRowBkColor(color, row);
    };
    paint(1, m_lastDoneRow, kStarted);
    if (progress.preparing > 0) {
        int continuations = 0;
        // Called just for the number of continuation rows. They are counted back from the last
        // started row: with that row at 6 and two continuations, rows 4 to 6 are painted.
        sequence_rows::FindSampleRow(rows, progress.preparing, continuations);
        paint(m_lastDoneRow - continuations, m_lastDoneRow, kPreparing);
    }
    int shownRow = 0;
    for (const int sample : {progress.processing1, progress.processing2}) {
        if (sample <= 0)
            continue;
        int continuations = 0;
        const int row = sequence_rows::FindSampleRow(rows, sample, continuations);
        // Here the continuation rows follow the sample's first row: row 5 with one continuation
        // paints 5 and 6.
        paint(row, row + continuations, kProcessing);
        shownRow = std::max(shownRow, row);
    }
    // Scrolls to the lower of the two samples being processed, or to the top when there is none.
    m_grid.EnsureCellVisible(static_cast<short>(gridRows > 1 ? shownRow : 0), 1);
    if (CWnd* window = m_grid.GetGridWindow())
        window->Invalidate();
    UpdateButtons();
}

// The return value tells how the sending went, m_requestResult what came of the command. The error
// text is emptied first so that an older reason cannot turn up in a new message; the five
// out-strings are dropped.
int CMonitorSequenceDlg::SendSequenceRequest(LPCTSTR command, int payloadType, const CString& argument,
                                             CObject* payloadIn, CObject* payloadOut) {
    CString out1, out2, out3, out4, out5;
    m_requestError.Empty();
    return CUICommunication::SendRequest(_T("CORE"), command, payloadType, argument, CString(), CString(),
                                         CString(), CString(), payloadIn, payloadOut, m_requestResult,
                                         m_requestError, out1, out2, out3, out4, out5);
}

// `named` has to match the format: true for a text with two string placeholders, the sequence
// caption and then the reason, false for one with the reason alone.
void CMonitorSequenceDlg::ShowFailure(UINT formatId, bool named, const CString& reason, UINT type) {
    SetForegroundWindow();
    CString text;
    if (named)
        text.Format(Text(formatId), Text(kActiveSequence).GetString(), reason.GetString());
    else
        text.Format(Text(formatId), reason.GetString());
    AfxMessageBox(text, type);
}
