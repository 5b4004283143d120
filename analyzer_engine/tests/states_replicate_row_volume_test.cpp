// A row comment's "IRMSVol=" volume replaces the method's only when the
// syringe can draw it; otherwise the run log says so once per replicate and
// the method's volume is used.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "analyzer_engine/signal/row_sample_volume.h"
#include "analyzer_engine/tests/states_machine_support.h"

namespace engine_test {
namespace {

class StatesReplicateRowVolumeTest : public ReplicateStatesTest {
protected:
    int Warnings() {
        const std::vector<std::string> log = RunLog();
        return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& line) {
            return line.find("IRMSVol=") != std::string::npos;
        }));
    }
};

TEST_F(StatesReplicateRowVolumeTest, OnlyAVolumeTheSyringeCanDrawReplacesTheMethods) {
    m_config.syringeSizeActive = SYRINGE_5ML;
    ApplyConfig();
    // The reserve of the air bubble is 100 uL on any syringe.
    struct Case {
        const char16_t* comment;
        int type;
        float volume;
        bool warned;
    };
    const Case cases[] = {
        {u"IRMSVol=2", SMPL_TYPE_SAMPLE, 2000.0f, false},
        {u"IRMSVol=4.9", SMPL_TYPE_SAMPLE, 4900.0f, false},
        {u"IRMSVol=4.95", SMPL_TYPE_SAMPLE, 1000.0f, true},
        {u"IRMSVol=0.05", SMPL_TYPE_SAMPLE, 1000.0f, true},
        {u"IRMSVol=0", SMPL_TYPE_SAMPLE, 1000.0f, false},
        {u"IRMSVol=2", SMPL_TYPE_STANDARD, 1000.0f, false},
    };
    int row = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.comment).ToUtf8());
        m_row.nSeqRowID = ++row;
        m_row.strComments = CString(c.comment);
        m_row.smplType = static_cast<SmplType>(c.type);
        const int before = Warnings();
        EXPECT_FLOAT_EQ(c.volume, sample_volume::RowSampleVolume(m_row, m_method, 1));
        // The states of one replicate ask again: still one warning.
        sample_volume::RowSampleVolume(m_row, m_method, 1);
        EXPECT_EQ(before + (c.warned ? 1 : 0), Warnings());
    }
}

} // namespace
} // namespace engine_test
