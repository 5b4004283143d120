/*
 * Checks the settings object and the two text checks of the helper class without a connection or
 * files. The settings tests build their own objects instead of using the shared instance, so they
 * start from the defaults and do not affect each other. The helper tests walk through tables of
 * texts and expected codes.
 */
#include "uplink/dts_configuration.h"
#include "uplink/dts_helper.h"

#include <gtest/gtest.h>

namespace {

TEST(DTSConfiguration, StartsWithTheDefaults) {
    const CTOCDTSConfiguration configuration;
    EXPECT_EQ(configuration.GetOxidationMode(), OXIDATION_MODE_NONE);
    EXPECT_TRUE(configuration.GetInstrumentID().IsEmpty());
    EXPECT_TRUE(configuration.GetDBPath().IsEmpty());
    EXPECT_TRUE(configuration.GetRSXIPAddress().IsEmpty());
    EXPECT_EQ(configuration.GetRSXLPort(), 2000u);
    EXPECT_EQ(configuration.IsDTSEnabled(), 0);
    EXPECT_EQ(configuration.GetDTSFailedRetryInterval(), 300u);
    EXPECT_EQ(configuration.GetDTSRetryPoolingTime(), 300u);
    EXPECT_EQ(configuration.GetDTSReCheckFileTime(), 300u);
    // The default itself is left open; it only has to be positive, as a setter call with 0 is
    // refused.
    EXPECT_GT(configuration.GetDTSResponseTimeout(), 0u);
}

TEST(DTSConfiguration, RefusesPortsOutsideTheTcpRange) {
    CTOCDTSConfiguration configuration;
    EXPECT_EQ(configuration.SetRSXLPort(0), -1);
    EXPECT_EQ(configuration.SetRSXLPort(65536), -1);
    // Cut to 16 bits, 70000 would become port 4464. A refused value leaves the earlier one in
    // force, here the default 2000.
    EXPECT_EQ(configuration.SetRSXLPort(70000), -1);
    EXPECT_EQ(configuration.GetRSXLPort(), 2000u);
    EXPECT_EQ(configuration.SetRSXLPort(1), 0);
    EXPECT_EQ(configuration.GetRSXLPort(), 1u);
    EXPECT_EQ(configuration.SetRSXLPort(65535), 0);
    EXPECT_EQ(configuration.GetRSXLPort(), 65535u);
}

TEST(DTSConfiguration, AcceptsAnyOtherValueAndCopiesEveryField) {
    CTOCDTSConfiguration configuration;
    EXPECT_EQ(configuration.SetRSXIPAddress(CString()), 0);
    EXPECT_EQ(configuration.SetDTSRetryPoolingTime(0), 0);
    // Zero is refused for this time, though the retry time above takes it.
    EXPECT_EQ(configuration.SetDTSResponseTimeout(0), -1);
    configuration.SetInstrumentID(_T("TOC-7"));
    configuration.SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    configuration.SetDBPath(_T("\\NAND_FLASH\\qxctoc\\Database\\C"));
    configuration.SetDTSEnabled(1);
    configuration.SetDTSReCheckFileTime(7);
    // The values set differ from the defaults, such as 7 and 0 against 300, so a field left out of
    // the copy would show.
    const CTOCDTSConfiguration copy(configuration);
    EXPECT_EQ(copy.GetInstrumentID(), CString(_T("TOC-7")));
    EXPECT_EQ(copy.GetOxidationMode(), OXIDATION_MODE_COMBUSTION);
    EXPECT_EQ(copy.GetDBPath(), configuration.GetDBPath());
    EXPECT_EQ(copy.IsDTSEnabled(), 1);
    EXPECT_EQ(copy.GetDTSReCheckFileTime(), 7u);
    EXPECT_EQ(copy.GetDTSRetryPoolingTime(), 0u);
}

TEST(DTSHelper, IsNumeric) {
    struct Case {
        const char16_t* text;
        int numeric;
    };
    // A minus counts only in front and a point needs a digit after it: .5 passes, 1. does not.
    // Empty text passes too.
    const Case cases[] = {{u"12", 1},    {u"1.5", 1}, {u".5", 1}, {u"-5", 1}, {u"", 1},  {u"1.", 0},
                          {u"1.2.3", 0}, {u"5-", 0},  {u"+5", 0}, {u" 5", 0}, {u"1a", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CDTSHelper::IsNumeric(c.text), c.numeric) << CString(c.text);
    }
}

TEST(DTSHelper, ValidateIPAddress) {
    struct Case {
        const char16_t* text;
        int result;
    };
    // Empty text gives -1, a wrong form such as a.b.c.d gives -2, and a number outside 0 to 255,
    // such as 256 or -1, gives -3.
    const Case cases[] = {
        {u"", -1},
        {u"10.0.0.1", 0},
        {u"1.2.3", -2},
        {u"a.b.c.d", -2},
        {u"256.1.1.1", -3},
        {u"1.2.3.300", -3},
        {u"-1.2.3.4", -3},
        {u"1..2.3", 0},
        {u"...", 0},
        {u"1.2.3.4.5", 0},
        {u"1.2.3.4.", -2},
        {u"1.2.3.4.5.6", -2},
        {u"255.255.255.255", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDTSHelper::ValidateIPAddress(c.text), c.result) << CString(c.text);
    }
}

} // namespace
