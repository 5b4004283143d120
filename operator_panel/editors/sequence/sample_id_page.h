#pragma once

// The sample-ID page: the instrument's list of sample IDs with their
// descriptions, edited in a grid and saved whole, sorted and free of blank
// and duplicate IDs, with an audit comment; reloaded on demand and printed
// as stored.
#include "operator_panel/editors/editor_page.h"
#include "operator_panel/widgets/grid/grid.h"
#include "platform/ui/event_sink.h"
#include "shared_types/records/sequence.h"

class CEditorSampleIDPage : public CEditorPage {
public:
    static constexpr UINT IDD = 203;
    static constexpr UINT kGridId = 0xE900;

    CEditorSampleIDPage();

    CGrid& GetGrid() { return m_grid; }
    const CTOCSampleID& GetSampleIDs() const { return m_sampleIDs; }
    DWORD GetAuditOperations() const { return m_dwAuditOperations; }

    // Marks blank and duplicate IDs with "*" and appends their reasons;
    // 0, or -1 when a row is marked.
    int ValidateRows(CString& reasons);

    BOOL OnGridLeftButtonDown(short row, short column);
    BOOL OnGridDoubleClick(short row, short column);
    BOOL OnGridRangeSelected(short firstRow, short firstColumn, short lastRow, short lastColumn);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnAdd();
    void OnSave();
    void OnRefresh();
    void OnRemove();
    void OnPrint();
    void OnHelp();
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    void LoadSampleIDs();
    // The list into the grid (headers kept), or the grid into the list.
    void TransferToGrid();
    void TransferToList();
    void SortRows();
    void AppendRow(const CString& id, const CString& description);
    // The keypad pointed at a data cell, or detached.
    void PointKeypad(int row, int column, bool relayout);

    DWORD m_dwAuditOperations = 0;
    CGrid m_grid;
    bool m_gridMade = false;
    CTOCSampleID m_sampleIDs;
    int m_nResult = 0;
    CString m_strError;
};
