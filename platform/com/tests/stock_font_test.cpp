// The stock font object: its properties by dispatch id, bold as a weight,
// and the owner told once per real change.
#include "platform/com/stock_font.h"

#include <gtest/gtest.h>

namespace {

using platform::FontDescription;
using platform::StockFont;

// Drives a stock font the way an automation client does, through Invoke with VARIANT arguments,
// and compares the outcome with its description and change count. Put and Get wrap the two kinds
// of call; a put has to name its single argument DISPID_PROPERTYPUT. Each test owns the fonts it
// creates and ends them with Release while the module still exists.
HRESULT Put(IDispatch* font, DISPID id, VARIANT value) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    return font->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

// A failed call is recorded but does not stop the test; the caller has to read the union member
// that fits the property, such as boolVal for bold and iVal for weight.
VARIANT Get(IDispatch* font, DISPID id) {
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{};
    EXPECT_EQ(font->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
    return result;
}

// Automation's true is -1, not 1, so a C++ bool has to be mapped and not just assigned.
VARIANT Bool(bool on) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
    return value;
}

TEST(StockFontTest, BoldIsAWeightAndOnlyRealChangesAreTold) {
    platform::ComModule module;
    StockFont* font = StockFont::Create(module, FontDescription{u"Tahoma", 8.0});
    ASSERT_NE(font, nullptr);
    int told = 0;
    font->SetChangeHandler([&] { ++told; });
    EXPECT_EQ(Get(font, platform::DISPID_FONT_BOLD).boolVal, VARIANT_FALSE);
    EXPECT_EQ(Put(font, platform::DISPID_FONT_BOLD, Bool(true)), S_OK);
    // Setting bold moved the weight to 700, and this one put counts as one change.
    EXPECT_EQ(Get(font, platform::DISPID_FONT_WEIGHT).iVal, 700);
    EXPECT_EQ(told, 1);
    // The same value again changes nothing.
    EXPECT_EQ(Put(font, platform::DISPID_FONT_BOLD, Bool(true)), S_OK);
    EXPECT_EQ(told, 1);
    VARIANT weight;
    VariantInit(&weight);
    weight.vt = VT_I2;
    // 600 differs from 700, so the owner is told a second time, yet it is not heavy enough to read
    // back as bold.
    weight.iVal = 600;
    EXPECT_EQ(Put(font, platform::DISPID_FONT_WEIGHT, weight), S_OK);
    EXPECT_EQ(Get(font, platform::DISPID_FONT_BOLD).boolVal, VARIANT_FALSE);
    EXPECT_EQ(told, 2);
    // The handler refers to the local told, so it is detached before the font is given up.
    font->SetChangeHandler(nullptr);
    font->Release();
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

TEST(StockFontTest, CopiesWhatAnotherFontGivesAndRefusesANameless) {
    platform::ComModule module;
    StockFont* font = StockFont::Create(module, FontDescription{u"Tahoma", 8.0});
    // Name and size differ from the first font's, so equal descriptions below can only come from
    // the copy.
    StockFont* other = StockFont::Create(module, FontDescription{u"Courier New", 10.5, 700, TRUE, TRUE});
    ASSERT_NE(font, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(font->CopyFrom(other), S_OK);
    EXPECT_EQ(font->Description(), other->Description());
    // Copying a font onto itself is allowed and succeeds.
    EXPECT_EQ(font->CopyFrom(font), S_OK);
    EXPECT_EQ(font->CopyFrom(nullptr), E_POINTER);
    font->Release();
    other->Release();
}

} // namespace
