// Drop-down lists whose entries carry numbers: entries found and read by
// their numbers in plain and sorted lists, and the answers for no match.
#include "operator_panel/widgets/combo/data_combo.h"
#include "widgets_test_support.h"

namespace {

class DataComboTest : public widgets_test::OwnerWindowTest {
protected:
    void Make(CDataComboBox& combo, DWORD style) {
        ASSERT_TRUE(combo.Create(u"COMBOBOX", nullptr, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | style,
                                 CRect(10, 10, 200, 120), &m_owner, 7));
    }
};

TEST_F(DataComboTest, EntriesAreSelectedAndReadByTheirNumbers) {
    for (const DWORD style : {DWORD{0}, CBS_SORT}) {
        SCOPED_TRACE(style);
        CDataComboBox combo;
        Make(combo, style);
        EXPECT_EQ(ComboSelectByData(combo, 5), -1) << "an empty list";
        EXPECT_EQ(ComboGetSelectedData(combo), static_cast<DWORD>(-1));
        EXPECT_EQ(ComboGetSelectedText(combo), CString());
        ComboAddItem(combo, u"Zeta", 30);
        ComboAddItem(combo, u"Alpha", 10);
        ComboAddItem(combo, u"Mid", 10);
        ComboAddItem(combo, u"Beta", 0xFFFFFFFE);
        const int beta = ComboSelectByData(combo, 0xFFFFFFFE);
        ASSERT_GE(beta, 0);
        EXPECT_EQ(ComboGetSelectedText(combo), CString(u"Beta"));
        EXPECT_EQ(ComboGetSelectedData(combo), 0xFFFFFFFEu);
        // No match leaves the selection.
        EXPECT_EQ(ComboSelectByData(combo, 99), -1);
        EXPECT_EQ(combo.GetCurSel(), beta);
        // Equal numbers: the first entry in index order.
        const int ten = ComboSelectByData(combo, 10);
        EXPECT_EQ(ComboGetSelectedText(combo), CString(u"Alpha"));
        EXPECT_EQ(ten, style == 0 ? 1 : 0);
        EXPECT_EQ(ComboSelectByData(combo, 30), style == 0 ? 0 : 3);
        combo.DestroyWindow();
    }
}

TEST_F(DataComboTest, ATextOfTheStringTableByItsNumber) {
    CDataComboBox combo;
    Make(combo, 0);
    const int index = ComboAddItemById(combo, 1587, 4);
    ASSERT_GE(index, 0);
    ComboSelectByData(combo, 4);
    EXPECT_EQ(ComboGetSelectedText(combo), widgets_test::Text(1587));
}

} // namespace
