// Records described in JSON: the fields given take their values, the others
// keep the record's defaults for the oxidation mode, and what does not fit
// a field is refused with the field's place in the file.
#include "sim/pc_client/record_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "shared_types/records/calibration.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sequence.h"
#include "shared_types/records/system_settings.h"

namespace {

// Gives null both when the file was refused and when the record is of another class, so one
// ASSERT_NE covers both. The pointer is borrowed: the RecordFile must outlive it.
template <class Record> const Record* As(const pc_client::RecordFile& file) {
    return dynamic_cast<const Record*>(file.record.get());
}

// Goes down through both nested lists, because defaults have to be filled in at each level: the
// method, its calibration and the calibration's standards.
TEST(RecordFilesTest, AMethodTakesItsFieldsAndItsStandardsAndKeepsTheModesDefaults) {
    std::string error;
    const pc_client::RecordFile file = pc_client::ParseRecord(
        R"({"record": "TOCMethodStruct", "strName": "NPOC", "amActive": 26, "bUseForAllModes": false,
            "ctspSmplSpgTm": "03:30", "lstCalibAna": [{"amaMode": 2, "lstStandards": [
              {"nStdNo": 1, "dConc": 5000}, {"nStdNo": 2, "dConc": 10000, "nNoOfRepls": 3}]}]})",
        OXIDATION_MODE_COMBUSTION, error);
    const auto* method = As<TOCMethodStruct>(file);
    ASSERT_NE(nullptr, method) << error;
    EXPECT_EQ(TOC_DT_METHOD, file.type);
    EXPECT_EQ("NPOC", method->strName.ToUtf8());
    // Enumerations are given as numbers in the file; 26 must arrive as this enumerator.
    EXPECT_EQ(AM_ALT_NPOC, method->amActive);
    EXPECT_EQ(0, method->bUseForAllModes);
    // "03:30" is 3 * 60 + 30 = 210 seconds.
    EXPECT_EQ(210, method->ctspSmplSpgTm.GetTotalSeconds());
    // The text leaves this field out, so the value comes from the mode passed to ParseRecord.
    EXPECT_EQ(200.0, method->dSmplVolumePerRepl) << "the combustion default";
    ASSERT_EQ(1, method->lstCalibAna.GetCount());
    const TOCMthCalibAnaStruct* calibration = method->lstCalibAna.GetHead();
    EXPECT_EQ(PRIMARY_TOC, calibration->amaMode);
    EXPECT_EQ(3, calibration->sNoOfRgntBlank) << "the calibration's default";
    ASSERT_EQ(2, calibration->lstStandards.GetCount());
    // The first standard names no replicate count and keeps 1, while the second gives 3; checking
    // both shows that one entry's value does not spill into its neighbour.
    EXPECT_EQ(1, calibration->lstStandards.GetHead()->nNoOfRepls) << "the standard's default";
    EXPECT_EQ(10000.0, calibration->lstStandards.GetTail()->dConc);
    EXPECT_EQ(3, calibration->lstStandards.GetTail()->nNoOfRepls);
}

TEST(RecordFilesTest, ASequenceAndAConfigurationTakeTheirFields) {
    std::string error;
    const pc_client::RecordFile sequenceFile = pc_client::ParseRecord(
        R"({"record": "CTOCSequence", "strSeqNm": "Run", "lstRows": [
            {"smplType": 1, "strPrimaryMthNm": "NPOC"}, {"strSmplID": "A", "usReps": 2, "strPrimaryMthNm": "NPOC"}]})",
        OXIDATION_MODE_WET_CHEMISTRY, error);
    const auto* sequence = As<CTOCSequence>(sequenceFile);
    ASSERT_NE(nullptr, sequence) << error;
    EXPECT_EQ(TOC_DT_SEQUENCE, sequenceFile.type);
    ASSERT_EQ(2, sequence->lstRows.GetCount());
    EXPECT_EQ(SMPL_TYPE_CALIBRATION, sequence->lstRows.GetHead()->smplType);
    // The second row gives no smplType, so this is the default, in contrast to the 1 that makes
    // the first row a calibration.
    EXPECT_EQ(SMPL_TYPE_SAMPLE, sequence->lstRows.GetTail()->smplType);
    EXPECT_EQ(2, sequence->lstRows.GetTail()->usReps);

    const pc_client::RecordFile configFile = pc_client::ParseRecord(
        R"({"record": "TOCConfigStruct", "strName": "XYZ", "siActvIntroDevice": 2, "m_bEnableChamber2": 0})",
        OXIDATION_MODE_WET_CHEMISTRY, error);
    const auto* config = As<TOCConfigStruct>(configFile);
    ASSERT_NE(nullptr, config) << error;
    EXPECT_EQ(TOC_DT_CONFIG, configFile.type);
    EXPECT_EQ(SI_XYZ_AS, config->siActvIntroDevice);
    // Here the flag is given as the number 0, where the method test uses false; both forms must be
    // read. The other chamber's flag is left out and stays 1.
    EXPECT_EQ(0, config->m_bEnableChamber2);
    EXPECT_EQ(1, config->m_bEnableChamber1);
    EXPECT_EQ(SYRINGE_10ML, config->syringeSizeActive) << "the wet chemistry default";
}

TEST(RecordFilesTest, TheGeneralOptionsTakeTheNextStartsOxidationMode) {
    std::string error;
    const pc_client::RecordFile file =
        pc_client::ParseRecord(R"({"record": "CTOCCnfgGeneralOption", "wNextBootOxidationMode": "C"})",
                               OXIDATION_MODE_WET_CHEMISTRY, error);
    const auto* option = As<CTOCCnfgGeneralOption>(file);
    ASSERT_NE(nullptr, option) << error;
    EXPECT_EQ(TOC_DT_CNFG_GENERAL_OPTION, file.type);
    // The record is parsed for wet chemistry but asks for combustion, so this value can come from
    // the text alone and not from the mode argument.
    EXPECT_EQ(OXIDATION_MODE_COMBUSTION, option->GetNextBootOxidationMode());
}

TEST(RecordFilesTest, WhatDoesNotFitAFieldIsRefusedWithItsPlace) {
    // Pairs a text that must be refused with a fragment of the message expected for it. Places
    // count list entries from 0, so lstRows[1] is the second row, and the valid first row there
    // shows that the index follows the faulty entry. To cover a new refusal, add a pair here.
    const struct {
        const char* json;
        const char* said;
    } cases[] = {
        {R"({"strName": "X"})", R"("record" must be)"},
        {R"({"record": "TOCMethodStruct", "strNmae": "X"})", "unknown field strNmae"},
        {R"({"record": "TOCMethodStruct", "strName": 5})", "field strName must be a text"},
        {R"({"record": "TOCMethodStruct", "usRinsesPerSmpl": 70000})",
         "field usRinsesPerSmpl must be a whole number in the field's range"},
        {R"({"record": "TOCMethodStruct", "usRinsesPerSmpl": 1.5})",
         "field usRinsesPerSmpl must be a whole number"},
        {R"({"record": "TOCMethodStruct", "ctspDrainTm": "0:75"})", "field ctspDrainTm must be a time"},
        {R"({"record": "TOCMethodStruct", "lstCalibAna": [{"lstStandards": [{"dConc": "high"}]}]})",
         "field lstCalibAna[0].lstStandards[0].dConc must be a number"},
        {R"({"record": "CTOCSequence", "lstRows": [{"usReps": 1}, {"colour": 1}]})",
         "unknown field lstRows[1].colour"},
        {R"({"record": "CTOCSequence", "lstRows": {"usReps": 1}})",
         "field lstRows must be a list of objects"},
        {R"({"record": "CTOCCnfgGeneralOption", "wNextBootOxidationMode": 67})",
         "field wNextBootOxidationMode must be \"C\""},
        {"not json", "not a JSON object"},
    };
    for (const auto& refused : cases) {
        // A fresh string for each case, so a message left by an earlier one cannot satisfy the
        // search below.
        std::string error;
        EXPECT_EQ(nullptr, pc_client::ParseRecord(refused.json, OXIDATION_MODE_WET_CHEMISTRY, error).record)
            << refused.json;
        // Searches for a fragment rather than comparing the whole message, which leaves the rest
        // of the wording free to change.
        EXPECT_NE(std::string::npos, error.find(refused.said)) << refused.json << ": " << error;
    }
}

// A file that cannot be opened yields an empty text, not an error; the JSON parser then rejects
// it, so a wrong path still shows up as a failure.
std::string Text(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The shipped examples are records the device takes, and the combustion
// method's standards are what the vials of the combustion scenario hold,
// in the order its calibration takes them from the tray.
TEST(RecordFilesTest, TheShippedExamplesParseAndTheirStandardsMatchTheScenario) {
    // Walks the whole folder, so a new example is covered without touching the test. It also means
    // that anything put there must parse as a record in combustion mode.
    for (const auto& entry : std::filesystem::directory_iterator(PC_CLIENT_EXAMPLES_DIR)) {
        std::string error;
        EXPECT_NE(nullptr,
                  pc_client::ParseRecord(Text(entry.path()), OXIDATION_MODE_COMBUSTION, error).record)
            << entry.path() << ": " << error;
    }
    std::string error;
    const pc_client::RecordFile file =
        pc_client::ParseRecord(Text(std::filesystem::path(PC_CLIENT_EXAMPLES_DIR) / "npoc_tnb_method.json"),
                               OXIDATION_MODE_COMBUSTION, error);
    const auto* method = As<TOCMethodStruct>(file);
    ASSERT_NE(nullptr, method) << error;
    const nlohmann::json scenario = nlohmann::json::parse(Text(COMBUSTION_SCENARIO));
    // Counts on across the calibrations without starting again: if the first has two standards,
    // the second one's first standard belongs to vial 3. Reordering calibrations or standards in
    // the example therefore changes which vial each is compared with.
    int vial = 0;
    for (POSITION at = method->lstCalibAna.GetHeadPosition(); at != nullptr;) {
        const TOCMthCalibAnaStruct* calibration = method->lstCalibAna.GetNext(at);
        // The key under which the scenario's standard holds this analysis; a mode other than
        // PRIMARY_TNB is compared as TOC.
        const char* kind = calibration->amaMode == PRIMARY_TNB ? "TNb" : "TOC";
        for (POSITION standard = calibration->lstStandards.GetHeadPosition(); standard != nullptr;) {
            const double ppb = calibration->lstStandards.GetNext(standard)->dConc;
            ++vial;
            for (const nlohmann::json& entry : scenario.at("vials")) {
                if (entry.at("position") == vial) {
                    // at() throws when the scenario's vial names a standard that is not defined,
                    // which fails the test instead of passing over the vial.
                    const nlohmann::json& held =
                        scenario.at("standards").at(entry.at("standard").get<std::string>());
                    // The scenario's numbers are a thousandth of the method's: 5 there matches a
                    // dConc of 5000. A standard that lacks the analysis counts as 0.
                    EXPECT_EQ(held.value(kind, 0.0) * 1000.0, ppb) << "vial " << vial;
                }
            }
        }
    }
    // Pins the number of standards in the example, so the loops cannot pass by having found
    // nothing to compare; adding a standard means changing this number too.
    EXPECT_EQ(4, vial);
}

} // namespace
