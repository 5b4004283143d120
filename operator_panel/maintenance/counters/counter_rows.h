#pragma once

// The rows of the system counters screen: for every counter id the tab that
// lists it, its text and the oxidation modes it is listed in, and the grid
// of counter rows that the counter pages and the Files page share.
#include <array>
#include <vector>

#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/grid/grid.h"

class CTOCCounterData;

struct SysCounterRowInfo {
    int tab = -1; // no row
    int textId = 0;
    int counterId = -1;
    int modes[3] = {}; // listed in oxidation mode 1, 2, 3
};

inline constexpr int kCounterSlots = 53;
using SysCounterRowTable = std::array<SysCounterRowInfo, kCounterSlots>;

// The panel's own rows; ids 11, 27 and 43 have none.
void BuildCounterTable(SysCounterRowTable& table);

// A page of counter rows: a grid in the place of control 1017 with a check
// box, the row's text, its count and (hidden) its counter id per row.
class CMaintCounterResetPage : public CGreyDialog {
public:
    static constexpr UINT IDD = 223;
    static constexpr UINT kGridId = 103;
    // The columns take 17 of 18 parts of the grid's place: the count stays in
    // sight beside the scroll bar.
    CMaintCounterResetPage() : CMaintCounterResetPage(IDD, {2, 11, 4}) {}

    virtual BOOL CreatePage(int tab, const SysCounterRowTable* table, CWnd* parent);
    void FillRows();
    void ShowCounts(const CTOCCounterData& counts);

    // The grid, for those who read what it shows.
    CGrid& Grid() { return m_grid; }

protected:
    // The widths of the first three columns in eighteenths of the grid's place.
    CMaintCounterResetPage(UINT templateId, std::array<int, 3> widths)
        : CGreyDialog(templateId), m_widths(widths) {}
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnSize(UINT type, int cx, int cy);
    virtual void Layout(int cx, int cy);
    void OnResetSelected();
    DECLARE_MESSAGE_MAP()

    // The counter ids of the checked rows, in row order.
    std::vector<int> CheckedIds();
    // The ids sent as a value list with the command, behind the busy window.
    MaintAnswer SendIds(LPCTSTR command, const std::vector<int>& ids);
    void ClearChecks();

    CGrid m_grid;
    bool m_gridMade = false;

private:
    int m_tab = -1;
    const SysCounterRowTable* m_table = nullptr;
    std::array<int, 3> m_widths;
};
