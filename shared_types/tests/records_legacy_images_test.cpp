// Images of older record versions written byte by byte from the record
// layouts, not by the records' own storing code, so that a field misplaced
// the same way on both sides cannot pass.
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/util/toc_gen_util.h"

#include "record_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

using record_test::Bytes;

// Little-endian values in the archive's encodings.
class Le {
public:
    Le& i32(std::int32_t v) { return Raw(&v, 4); }
    Le& u16(std::uint16_t v) { return Raw(&v, 2); }
    Le& f32(float v) { return Raw(&v, 4); }
    Le& f64(double v) { return Raw(&v, 8); }
    Le& span(std::int32_t seconds) { return i32(seconds); }
    Le& date(double days) { return i32(0).f64(days); }
    // Unicode string form: FF FE FF, a one-byte length, UTF-16 code units.
    Le& str(const char* ascii) {
        bytes_.insert(bytes_.end(), {0xFF, 0xFE, 0xFF, static_cast<BYTE>(std::strlen(ascii))});
        for (const char* c = ascii; *c != '\0'; ++c) {
            u16(static_cast<std::uint8_t>(*c));
        }
        return *this;
    }
    Le& bytes(const Bytes& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    Bytes Take() const { return bytes_; }

private:
    Le& Raw(const void* value, std::size_t size) {
        static_assert(std::endian::native == std::endian::little);
        const BYTE* p = static_cast<const BYTE*>(value);
        bytes_.insert(bytes_.end(), p, p + size);
        return *this;
    }
    Bytes bytes_;
};

constexpr std::int32_t kSentinel = 0x5EA1ED;

// Loads an image followed by a sentinel and checks that the load consumed
// exactly the image.
template <class Load> void LoadAll(Bytes image, Load load) {
    Le tail;
    tail.i32(kSentinel);
    const Bytes sentinel = tail.Take();
    image.insert(image.end(), sentinel.begin(), sentinel.end());
    CMemFile file(image.data(), static_cast<UINT>(image.size()));
    CArchive ar(&file, CArchive::load);
    load(ar);
    std::int32_t next = 0;
    ar >> next;
    EXPECT_EQ(next, kSentinel) << "the load read more or less than the image";
}

// A method image of a version below 61, with a distinct value in each field
// and the legacy values that versions below 8 and 48 carry.
Bytes MethodImage(std::int32_t v) {
    TOCMthCalibPassFail criteria;
    Le le;
    le.i32(v).str("M1").i32(10).i32(1).f64(111.0).span(130).f64(222.0).i32(1).f32(3.5f).f64(333.0).f64(444.0);
    le.i32(1).i32(1).u16(7).i32(1).i32(1).u16(3).i32(1).f32(55.5f).i32(0).f32(6.5f).f64(12.5).f64(9000.0);
    le.u16(2).u16(4);
    if (v < 8) {
        le.i32(0x7777);
    }
    if (v >= 12) {
        le.f32(25.0f);
    }
    le.u16(71).u16(72).u16(73).u16(74).u16(251);
    if (v >= 30) {
        le.u16(61).u16(401);
    }
    le.span(91).span(181).span(121).span(182).span(31).span(122);
    if (v >= 19) {
        le.span(16);
    }
    le.span(183).span(184).span(185).span(92).span(17).span(32);
    if (v < 48) {
        le.f32(4.0f).span(40).u16(98);
    }
    le.i32(2).i32(4).i32(0).i32(1).u16(6).i32(1).u16(11).f64(1500.0).str("creator").date(40000.5);
    le.str("modifier").date(40001.25);
    if (v >= 60) {
        le.i32(1);
    }
    return le.bytes(record_test::Store(criteria)).u16(0).u16(0).Take();
}

TEST(LegacyImages, MethodsBelowVersions8And48SkipTheirLegacyValues) {
    for (const std::int32_t v : {7, 47}) {
        SCOPED_TRACE(v);
        TOCMethodStruct m;
        LoadAll(MethodImage(v), [&m](CArchive& ar) { m.Serialize(ar); });
        EXPECT_EQ(m.strName, CString(_T("M1")));
        EXPECT_EQ(m.amActive, 23) << "mode 10 loads as 23";
        EXPECT_EQ(m.dSmplVolumePerRepl, 222.0);
        EXPECT_EQ(m.fSmplMassPerRepl, 3.5f);
        EXPECT_EQ(m.usPreProcDF, 7);
        EXPECT_EQ(m.bUseStdDevCriterion, 0);
        EXPECT_EQ(m.bUsePctRSDCriterion, 1);
        EXPECT_EQ(m.fORCMaxPctRSDVal, 6.5f);
        EXPECT_EQ(m.usRinsesPerRepl, 4);
        EXPECT_EQ(m.m_fSystemPressure, v < 12 ? 20.0f : 25.0f);
        EXPECT_EQ(m.wTICReactTemp, 71);
        EXPECT_EQ(m.wTICRemovalTemp, 251);
        EXPECT_EQ(m.wPOCReactTemp, v < 30 ? 60 : 61);
        EXPECT_EQ(m.wPOCDetectTemp, v < 30 ? 400 : 401);
        EXPECT_EQ(m.wSolidsReactTemp, 900);
        EXPECT_EQ(m.ctspTICReactTm.GetTotalSeconds(), 91);
        EXPECT_EQ(m.ctspMaxPOCDetectTm.GetTotalSeconds(), 122);
        EXPECT_EQ(m.ctspDrainTm.GetTotalSeconds(), v < 19 ? 15 : 16);
        EXPECT_EQ(m.ctspMaxTCDetectTm.GetTotalSeconds(), 183);
        EXPECT_EQ(m.ctspTICRemovalTm.GetTotalSeconds(), 185);
        EXPECT_EQ(m.ctspSolidsReactTm.GetTotalSeconds(), 90);
        EXPECT_EQ(m.ctspMaxSolidsDetectTm.GetTotalSeconds(), 180);
        EXPECT_EQ(m.ctspExtraTm4.GetTotalSeconds(), 32);
        EXPECT_EQ(m.pamAnaMode, 2);
        EXPECT_EQ(m.pamSecondary, 4);
        EXPECT_EQ(m.sDilutionFactor, 11);
        EXPECT_EQ(m.dDilutionVol, 1500.0);
        EXPECT_EQ(m.strLastModifiedBy, CString(_T("modifier")));
        EXPECT_EQ(m.oleDtsLastModifiedDts, COleDateTime(40001.25));
        EXPECT_EQ(m.bUseModifiedOxidant, 0);
        // The memory-only peak values are not taken from the legacy triple.
        EXPECT_EQ(m.fSignalToNoise, 3.0f);
        EXPECT_EQ(m.wPeakResolutionPct, 99);
    }
}

// A row of version 61: fields 1 to 21, without the row integer of version 84.
Bytes RowImage(bool withSampleMass) {
    Le le;
    le.i32(61).i32(3).i32(1005).str("S-1").u16(2).i32(10).str("P").str("A1").str("A2").i32(17).i32(4);
    le.str("C9").i32(1).i32(26).i32(1).i32(1).u16(2).u16(1).i32(1).str("ADIL=5").u16(2);
    if (withSampleMass) {
        le.f64(0.125);
    }
    return le.Take();
}

void ExpectRowFields(const CTOCActiveSequenceRow& row) {
    EXPECT_EQ(row.nSeqRowID, 3);
    EXPECT_EQ(row.nVialNum, 1005);
    EXPECT_EQ(row.strSmplID, CString(_T("S-1")));
    EXPECT_EQ(row.usReps, 2);
    EXPECT_EQ(row.nDilutionFactor, 10);
    EXPECT_EQ(row.strAltMthNm2, CString(_T("A2")));
    EXPECT_EQ(row.smplType, 17);
    EXPECT_EQ(row.nStdNo, 4);
    EXPECT_EQ(row.strCustID, CString(_T("C9")));
    EXPECT_EQ(row.anaMode, 26);
    EXPECT_EQ(row.usGroupPos, 2);
    EXPECT_EQ(row.usOperatorInserted, 1);
    EXPECT_EQ(row.bCalibStart, 1);
    EXPECT_EQ(row.strComments, CString(_T("ADIL=5")));
    EXPECT_EQ(row.usRgntBlankSource, 2);
    EXPECT_EQ(row.nRowValue, 0);
}

TEST(LegacyImages, ActiveSequenceRowOfVersion61InBothLayouts) {
    CTOCActiveSequenceRow current;
    LoadAll(RowImage(true), [&current](CArchive& ar) { current.Serialize(ar); });
    ExpectRowFields(current);
    EXPECT_EQ(current.dSampleMass, 0.125);

    // The release 1.23 layout holds neither the sample mass nor the row integer.
    TOCGenUtil::SetUpgradeFromV123(true);
    CTOCActiveSequenceRow upgraded;
    LoadAll(RowImage(false), [&upgraded](CArchive& ar) { upgraded.Serialize(ar); });
    TOCGenUtil::SetUpgradeFromV123(false);
    ExpectRowFields(upgraded);
    EXPECT_EQ(upgraded.dSampleMass, -1.0);
}

} // namespace
