/*
 * Prints the header, replicate and statistics blocks through the printer service and compares the
 * simulated printer's paper with literal text. PaperOf gathers all blocks into one paper in call
 * order, so a change in one block's width or line count shows up here.
 */
#include "report_test_support.h"

#include <string>

namespace {

using printer_test::ReportTest;

class SampleBlockTest : public ReportTest {};

TEST_F(SampleBlockTest, HeadersAndReplicateLines) {
    // The old text must be gone after the successful calls, which the IsEmpty check below
    // confirms.
    CString error(u"old");
    const std::string paper = PaperOf([&] {
        EXPECT_EQ(m_service->PrintTheSampleAndReplHeader(12, u"SAMPLE-ID-LONG", 7, u"Meth", u"Spl", AM_TC,
                                                         1.5, VOL_UNIT_ML, u"1:1", error),
                  0);
        // The two headers cut the ID differently: nine characters for a sample, ten for a
        // standard.
        EXPECT_EQ(m_service->PrintTheStandardHeader(1234, u"SAMPLE-ID-LONG", 2, u"Meth", u"Std", AM_NPOC, 500,
                                                    VOL_UNIT_UL, u"2:1", 12.5, CONC_UNIT_PPB, error),
                  0);
        EXPECT_EQ(m_service->PrintTheSampleReplDataRow(1, 12345, 1.5, 2.25, error), 0);
        // Ten digits still fit the area column, so the masses stay aligned.
        EXPECT_EQ(m_service->PrintTheSampleReplDataRow(2, 2000000000, 1.5, 2.25, error), 0);
        EXPECT_EQ(m_service->PrintTheSampleReplAvgLine(12345, 1.5, 2.25, error), 0);
        // The deviation is cut toward zero, not rounded: 12.9 prints 12, and -0.7 prints 0 without
        // a sign.
        EXPECT_EQ(m_service->PrintTheSampleReplStDevLine(12.9, error), 0);
        EXPECT_EQ(m_service->PrintTheSampleReplStDevLine(-0.7, error), 0);
        EXPECT_EQ(m_service->PrintTheSampleReplRSDLine(1.234, error), 0);
    });
    EXPECT_TRUE(error.IsEmpty());
    EXPECT_EQ(paper, "\n"
                     "Seq #:   012       Spl ID:   SAMPLE-ID\n"
                     "Vial #:  007       Mth/Cal:  Meth     \n"
                     "Type:    Spl       Mode:     TC       \n"
                     "Spl Vol: 1.500ml   Dilution: 1:1      \n"
                     "\n"
                     "Rep #         Area      Mass      Conc\n"
                     "\n"
                     "Seq #:   1234     Spl ID:   SAMPLE-ID-\n"
                     "Vial #:  002      Mth/Cal:  Meth      \n"
                     "Type:    Std      Mode:     NPOC      \n"
                     "Spl Vol: 500.000u Dilution: 2:1       \n" // cut to its cell
                     "                  Conc:     12.500 ppb\n"
                     "    1        12345     1.500     2.250\n"
                     "    2   2000000000     1.500     2.250\n"
                     "Avg          12345     1.500     2.250\n"
                     "StDev           12\n"
                     "StDev            0\n"
                     "%RSD          1.23\n");
    // An empty details record is accepted, and here the caller's text stays, unlike above.
    CString kept(u"kept");
    EXPECT_EQ(m_service->PrintTheSampleDetails(CTOCSmplReplDetails(), 0, 0, u"", u"", u"", u"", u"", 0, kept),
              0);
    EXPECT_EQ(kept.ToUtf8(), "kept");
}

} // namespace
