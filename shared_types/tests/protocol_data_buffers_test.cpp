/*
 * Tests the payload buffers through their archive images: a raw signal buffer stored as a 16-bit
 * count followed by that many 16-bit samples, and text buffers stored as their text alone. Buffers
 * are filled with AddData, turned into bytes with StoreObject and read back with LoadObject.
 * Images that are cut short or claim too many samples are expected to throw CArchiveException.
 */
#include "shared_types/protocol/data_buffers.h"

#include "envelope_samples.h"
#include "record_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace record_test;
using envelope_samples::LoadObject;
using envelope_samples::StoreObject;

TEST(RawSignalBuffer, HoldsAtMost1200Samples) {
    CTOCRawSignalDataBuffer buffer;
    for (int i = 0; i < 1200; ++i) {
        ASSERT_EQ(buffer.AddData(static_cast<unsigned short>(i)), 0);
    }
    EXPECT_EQ(buffer.AddData(7), -1);
    EXPECT_EQ(buffer.m_wCount, 1200);
    // Two bytes of count plus 1200 two-byte samples make 2402 bytes; the refused sample added
    // nothing.
    EXPECT_EQ(StoreObject(buffer).size(), 2u + 2 * 1200);
}

TEST(RawSignalBuffer, ImageIsTheCountAndTheSamplesHeld) {
    CTOCRawSignalDataBuffer empty;
    EXPECT_EQ(StoreObject(empty), (Bytes{0x00, 0x00}));
    CTOCRawSignalDataBuffer three;
    for (unsigned short v : {1, 2, 3}) {
        three.AddData(v);
    }
    const Bytes image{0x03, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00};
    EXPECT_EQ(StoreObject(three), image);
    CTOCRawSignalDataBuffer loaded;
    LoadObject(loaded, image);
    EXPECT_EQ(loaded.m_wCount, 3);
    EXPECT_EQ(loaded.m_wData[2], 3);
    // Without its last byte the image ends inside the third sample, while the count still says 3.
    EXPECT_THROW(LoadObject(loaded, Bytes(image.begin(), image.end() - 1)), CArchiveException);
}

TEST(RawSignalBuffer, ImageWithMoreSamplesThanTheBufferHoldsIsRefused) {
    Bytes image{0xB1, 0x04}; // 1201 samples
    // All the samples are present, so the refusal comes from the count and not from a short image.
    image.resize(2 + 2 * 1201, 0x11);
    CTOCRawSignalDataBuffer buffer;
    EXPECT_THROW(LoadObject(buffer, image), CArchiveException);
    EXPECT_EQ(buffer.m_wCount, 0);

    // A count set beyond the array stores only what the array holds.
    CTOCRawSignalDataBuffer overset;
    overset.m_wCount = 5000;
    EXPECT_EQ(StoreObject(overset).size(), 2u + 2 * 1200);
}

TEST(RawSignalBuffer, AssignmentClearsSamplesBeyondTheSourceCount) {
    CTOCRawSignalDataBuffer big;
    for (int i = 0; i < 1000; ++i) {
        big.AddData(static_cast<unsigned short>(i + 1));
    }
    CTOCRawSignalDataBuffer small;
    for (unsigned short v : {9, 9, 9, 9, 9}) {
        small.AddData(v);
    }
    // Samples 5 to 999 of the old content must become zero, not just fall outside the count of 5.
    big = small;
    EXPECT_EQ(big.m_wCount, 5);
    EXPECT_EQ(big.m_wData[4], 9);
    EXPECT_EQ(big.m_wData[5], 0);
    EXPECT_EQ(big.m_wData[999], 0);
    CTOCRawSignalDataBuffer copy(small);
    EXPECT_EQ(StoreObject(copy), StoreObject(small));
    copy.Initialize();
    EXPECT_EQ(StoreObject(copy), (Bytes{0x00, 0x00}));
}

// The loaded buffer is checked again after its copy is cleared, which shows that the two do not
// share their text.
template <class B> void ExpectTextBuffer() {
    B buffer;
    buffer.AddData(_T("a"));
    buffer.AddData(_T("b"));
    EXPECT_EQ(buffer.m_strData, CString(u"ab"));
    EXPECT_EQ(StoreObject(buffer), ImageWriter()(CString(u"ab")).Take()) << "the text alone, no version";
    B loaded;
    LoadObject(loaded, StoreObject(buffer));
    B copy(loaded);
    EXPECT_EQ(copy.m_strData, CString(u"ab"));
    copy.Initialize();
    EXPECT_TRUE(copy.m_strData.IsEmpty());
    EXPECT_EQ(loaded.m_strData, CString(u"ab"));
}

TEST(ExportTextBuffers, AppendWithoutSeparatorAndArchiveTheTextAlone) {
    ExpectTextBuffer<CTOCLIMSDataBuffer>();
    ExpectTextBuffer<CTOCCSVDataBuffer>();
}

} // namespace
