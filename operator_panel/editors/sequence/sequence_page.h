#pragma once

// The sequence editor page: a stored sequence opened, created, changed,
// copied under a new name, deleted and printed through the device, its
// sample rows edited in a grid. The page works on the stored copy only; the
// run's active sequence is loaded from the monitor.
#include <vector>

#include "operator_panel/editors/editor_page.h"
#include "operator_panel/widgets/edits/edits.h"
#include "operator_panel/widgets/grid/grid.h"
#include "platform/ui/event_sink.h"
#include "shared_types/records/sequence.h"

class CEditorSequencePage : public CEditorPage {
public:
    static constexpr UINT IDD = 297;
    static constexpr UINT kGridId = 102;
    enum : short { SEQ_STATE_NEW = 1, SEQ_STATE_STORED = 2, SEQ_STATE_NONE = 3 };
    // The sample rows the grid holds (its rows are numbered in 16 bits, the
    // header row included); a sequence with more is neither opened nor made.
    static constexpr int kMaxRows = 32766;

    CEditorSequencePage();
    ~CEditorSequencePage() override;

    short GetState() const { return m_nState; }
    BOOL IsModified() const;
    const CTOCSequence& GetSequence() const { return m_sequence; }
    CGrid& GetGrid() { return m_grid; }

    int ValidateSequence(CString& reasons);

    // The grid's events.
    BOOL OnGridLeftButtonDown(short row, short column);
    BOOL OnGridDoubleClick(short row, short column);
    BOOL OnGridComboValueChanged(short row, short column, LPCTSTR text);
    BOOL OnGridRangeSelected(short firstRow, short firstColumn, short lastRow, short lastColumn);
    BOOL OnGridButtonClicked(short row, short column);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnNew();
    void OnOpen();
    void OnSave();
    void OnSaveAs();
    void OnDelete();
    void OnPrint();
    void OnHelp();
    void OnAddInsert();
    void OnRemove();
    void OnImport();
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    int LoadSequence(const CString& name, BOOL showErrors);
    int SendSequence();
    // The checks of a save, told when they fail, then the page read into
    // the sequence; false when either fails.
    bool ValidateAndRead();
    void UpdateButtons();
    void RememberLastLoaded(const CString& name);
    bool HasDataRows() const;
    void ClearModified();

    // The grid (sequence_grid.cpp).
    void SetupGridColumns(BOOL afterImport);
    int SetGridRow(const CTOCSequenceRow& row, int position, BOOL insert);
    // All the rows, or none (told) when the grid would hold more than it can.
    bool AddRowsToGrid(const std::vector<CTOCSequenceRow>& rows, int position);
    // New rows that were not added are forgotten.
    void RejectNewRows();
    void RenumberRows();
    void ExchangeGridRows(BOOL save);
    int GetFirstSelectedRow() const;
    void SetRowAlignment(int row);
    void SetTypeCells(int row, int code);
    CRect GetCellScreenRect(int row, int column) const;
    bool IsSolidsMixed();
    // Refused mixed rows are told and dropped; otherwise they go into the
    // grid at the position (-1: at the end). True when they went in.
    bool AcceptNewRows(bool mixed, BOOL afterImport, int position);
    bool BreaksSolidsRule() const;
    void ChooseMethods(int row);
    void PointKeypad(int row, int column);
    void DetachKeypad();
    // Keeps or takes back the cells a row held before its type became
    // "Clean Up" or "Cal"; they stay with the grid row as rows move.
    void HoldCells(int row);
    bool TakeBackHeldCells(int row, bool methods, bool sampleId);

    CButton m_btnSaveAs;
    CButton m_btnSave;
    CButton m_btnDelete;
    CGrid m_grid;
    bool m_gridMade = false;
    short m_nState = SEQ_STATE_NONE;
    CTOCSequence m_sequence;
    CTextEdit m_edtName;
    BOOL m_bHasMass = FALSE;
    BOOL m_bSolidsStandard = FALSE;
    BOOL m_bRowsRejected = TRUE;
    std::vector<CTOCSequenceRow> m_newRows;
    CTOCSequenceRow m_lastAddedRow;
    int m_nAlt1Column = 7;
    int m_nAlt2Column = 9;
};
