#pragma once

// The monitor's Sequence page: the active sequence in a grid, its rows
// coloured by how far the two state machines have come, and the commands
// that load, unload, add to, remove from and print it. The page never edits
// the sequence itself: every change is a request, and the page shows the
// sequence the device answers with.
#include <climits>

#include "operator_panel/monitor/page_key_filter.h"
#include "operator_panel/monitor/sequence_rows.h"
#include "operator_panel/monitor/stamp_follower.h"
#include "operator_panel/widgets/grid/grid.h"
#include "shared_types/records/active_sequence.h"

struct AddSamplesChoice;

class CMonitorSequenceDlg : public CGreyPage {
public:
    static constexpr UINT IDD = 262;
    // The grid's control id.
    static constexpr UINT kGridId = 103;
    // Rows past a 16-bit row index are not shown.
    static constexpr std::size_t kMaxGridRows = 32766;

    CMonitorSequenceDlg() : CGreyPage(IDD) {}
    BOOL CreatePage(CWnd* parent) { return Create(IDD, parent); }
    LRESULT OnLifeLineUpdate();

    const CTOCActiveSequence& GetSequence() const { return m_sequence; }
    CGrid& GetGrid() { return m_grid; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnLoadActiveSequence();
    void OnUnloadActiveSequence();
    void OnAddInsertSamples();
    void OnRemoveSample();
    void OnPrint();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    void BuildGridHeader();
    void FillGrid();
    void AddGridRow(const CTOCActiveSequenceRow& row);
    void SetRowBkColor(COLORREF color, int row);
    void UpdateButtons();
    void FetchSequence(int stamp);
    void Recolour(const sequence_rows::Progress& progress);
    void AddSamples(const AddSamplesChoice& choice);
    void RemoveSelectedSamples(const std::vector<int>& selected);
    // Takes the device's answer as the page's sequence and shows it.
    void ShowSequence(const CTOCActiveSequence& received);
    // One "CORE" request with the page's result and error text: the sender's
    // return value.
    int SendSequenceRequest(LPCTSTR command, int payloadType, const CString& argument, CObject* payloadIn,
                            CObject* payloadOut);
    // `formatId` filled with the reason (and "Active Sequence" first when
    // `named`), after the page came to the front.
    void ShowFailure(UINT formatId, bool named, const CString& reason, UINT type);
    sequence_rows::Rows Rows() const { return sequence_rows::RowsOf(m_sequence, kMaxGridRows); }
    int GridRows() const;

    CGrid m_grid;
    bool m_gridMade = false;
    CTOCActiveSequence m_sequence;
    CString m_name;
    int m_requestResult = 0;
    CString m_requestError;
    sequence_rows::Progress m_shown{-999, -999, -999, -999};
    int m_lastDoneRow = -999;
    CStampFollower m_sequenceStamp{INT_MIN};
    int m_sampleIntro = 0;
};
