// Looking up stored syringe pumps by size.
#include "local_records/settings/sample_intro_services.h"
#include "settings_test_support.h"

namespace settings_test {
namespace {

// Tests looking up stored syringe pumps by size and the codes returned when the list cannot be
// read. The fixture selects the mode and creates its database folders before it asks for the
// service, and StorePumps writes the list that the lookups then search. A test that skips
// StorePumps starts with no stored list.
class SyringePumpServiceTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        StartInMode(OXIDATION_MODE_WET_CHEMISTRY);
        MakeDatabaseFolders(OXIDATION_MODE_WET_CHEMISTRY);
        CCnfgSyringePumpService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        m_service = CCnfgSyringePumpService::GetInstance();
        ASSERT_NE(nullptr, m_service);
    }

    void StorePumps(std::initializer_list<SyringeSize> sizes) {
        CTOCCnfgSyringePumpHeader header;
        short delay = 1;
        for (SyringeSize size : sizes) {
            auto* pump = new CTOCCnfgSyringePump();
            pump->syringesizePump = size;
            // The delays count up from 1 in storage order and so tell pumps of equal size apart.
            pump->sDelayAfterAspDisp = delay++;
            header.lstSyringePumps.AddTail(pump);
        }
        CString error;
        ASSERT_EQ(0, m_service->UpdateCnfgSyringePumps(m_user, &header, error));
    }

    CString m_user{_T("operator")};
    CCnfgSyringePumpService* m_service = nullptr;
};

TEST_F(SyringePumpServiceTest, FindsTheFirstPumpOfASize) {
    StorePumps({SYRINGE_1ML, SYRINGE_5ML, SYRINGE_5ML});
    CTOCCnfgSyringePump pump;
    CString error;
    EXPECT_EQ(0, m_service->FindSyringePumpBySize(m_user, SYRINGE_5ML, &pump, error));
    EXPECT_EQ(SYRINGE_5ML, pump.syringesizePump);
    // Delay 2 marks the second pump stored, the first of the two 5 ml ones.
    EXPECT_EQ(2, pump.sDelayAfterAspDisp);
    EXPECT_EQ(0, m_service->DoesSyringePumpsExist(m_user, SYRINGE_1ML, error));

    EXPECT_EQ(-15, m_service->FindSyringePumpBySize(m_user, SYRINGE_25ML, &pump, error));
    EXPECT_EQ(Text(6), error.ToUtf8());
    EXPECT_EQ(-15, m_service->DoesSyringePumpsExist(m_user, SYRINGE_25ML, error));
    // A null target is refused with -2 even though a 5 ml pump is stored.
    EXPECT_EQ(-2, m_service->FindSyringePumpBySize(m_user, SYRINGE_5ML, nullptr, error));
    EXPECT_EQ("[E.01.0025] Empty Syringe Pump data structure supplied.", error.ToUtf8());
}

TEST_F(SyringePumpServiceTest, LookupsReportTheListsFailures) {
    CTOCCnfgSyringePump pump;
    CString error;
    EXPECT_EQ(-15, m_service->DoesSyringePumpsExist(m_user, SYRINGE_1ML, error)) << "nothing stored yet";
    // Without the folder the failure changes from -15, nothing found, to -19, for the path.
    std::filesystem::remove_all(
        Host(std::string(ModeFolder(OXIDATION_MODE_WET_CHEMISTRY)) + "/UnNamedConfig"));
    EXPECT_EQ(-19, m_service->FindSyringePumpBySize(m_user, SYRINGE_1ML, &pump, error));
    EXPECT_EQ(-19, m_service->DoesSyringePumpsExist(m_user, SYRINGE_1ML, error));
    EXPECT_EQ("[E.01.0068] Invalid Syringe Pump database path.", error.ToUtf8());

    // A folder where the file should be: it cannot be opened, yet it is there.
    MakeFolder(std::string(ModeFolder(OXIDATION_MODE_WET_CHEMISTRY)) + "/UnNamedConfig/CnfgSyringePump.cnf");
    CTOCCnfgSyringePumpHeader header;
    // MakeFolder also restored the UnNamedConfig folder above it, so the path is valid again and
    // the failure comes from opening the file.
    EXPECT_EQ(-30, m_service->FindAllSyringePumps(m_user, &header, error));
    EXPECT_EQ("[E.01.0066] An unknown error has occurred", error.ToUtf8());
}

} // namespace
} // namespace settings_test
