/*
 * Checks that each listed configuration record class can be found and created at run time under a
 * fixed name. Two parallel arrays hold the run-time class pointers and the expected names, and one
 * loop walks them by index. For each pair it compares the name, looks the class up by that name,
 * checks the schema number and creates an object. Renaming a class therefore fails here before
 * stored data stops loading.
 */
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/device_config.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/records/system_settings.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

namespace {

// The names are part of every stored file and message that holds one of
// these records in object form.
TEST(ConfigurationRecordClasses, AreCreatedByTheirStoredNames) {
    // Entry i must stand for the same class as entry i of the names below, so a new record class
    // goes into both arrays at the same position.
    const CRuntimeClass* classes[] = {
        RUNTIME_CLASS(TOCConfigStruct),
        RUNTIME_CLASS(CDeviceConfigGeneralSettings),
        RUNTIME_CLASS(CDeviceConfigOtherSettings),
        RUNTIME_CLASS(CEFCCarrierGasMode),
        RUNTIME_CLASS(CNetworkSettings),
        RUNTIME_CLASS(CTOCCnfgCO2Detector),
        RUNTIME_CLASS(CTOCLinearizationInfo),
        RUNTIME_CLASS(CTOCCnfgTNbModule),
        RUNTIME_CLASS(CTOCCnfgPeakSettings),
        RUNTIME_CLASS(CTOCCnfgRWRBSettings),
        RUNTIME_CLASS(CTOCCnfgAutoStartup),
        RUNTIME_CLASS(CTOCCnfgCSVSettings),
        RUNTIME_CLASS(CTOCCnfgDTSSettings),
        RUNTIME_CLASS(CTOCCnfgGeneralOption),
        RUNTIME_CLASS(CTOCCnfgLIMSSettings),
        RUNTIME_CLASS(CTOCCnfgPreferences),
        RUNTIME_CLASS(CTOCCnfgPrinterSettings),
        RUNTIME_CLASS(CTOCCnfgReminders),
        RUNTIME_CLASS(CTOCCnfgCO2Trap),
        RUNTIME_CLASS(CTOCCnfgPOCModule),
        RUNTIME_CLASS(CTOCCnfgHeatedZones),
        RUNTIME_CLASS(CTOCCnfgDrainSettings),
        RUNTIME_CLASS(CTOCCnfgEPCEFCSettings),
        RUNTIME_CLASS(CTOCCnfgEfcModules),
        RUNTIME_CLASS(CTOCCnfgEpcModules),
        RUNTIME_CLASS(CTOCCnfgAtLineAS),
        RUNTIME_CLASS(CTOCCnfgMnlSyringe),
        RUNTIME_CLASS(CTOCCnfgSipper),
        RUNTIME_CLASS(CTOCCnfgRotaryAS),
        RUNTIME_CLASS(CTOCCnfgXyzAS),
        RUNTIME_CLASS(CTOCCnfgSolids),
        RUNTIME_CLASS(CTOCCnfgSolidsRingdown),
        RUNTIME_CLASS(CRingdownCRDCommand),
        RUNTIME_CLASS(CTOCCnfgSyringePump),
        RUNTIME_CLASS(CTOCCnfgSyringePumpHeader),
    };
    // Written out as literals rather than derived from the classes, so that a renamed class no
    // longer matches its entry.
    const char* names[] = {
        "TOCConfigStruct",
        "CDeviceConfigGeneralSettings",
        "CDeviceConfigOtherSettings",
        "CEFCCarrierGasMode",
        "CNetworkSettings",
        "CTOCCnfgCO2Detector",
        "CTOCLinearizationInfo",
        "CTOCCnfgTNbModule",
        "CTOCCnfgPeakSettings",
        "CTOCCnfgRWRBSettings",
        "CTOCCnfgAutoStartup",
        "CTOCCnfgCSVSettings",
        "CTOCCnfgDTSSettings",
        "CTOCCnfgGeneralOption",
        "CTOCCnfgLIMSSettings",
        "CTOCCnfgPreferences",
        "CTOCCnfgPrinterSettings",
        "CTOCCnfgReminders",
        "CTOCCnfgCO2Trap",
        "CTOCCnfgPOCModule",
        "CTOCCnfgHeatedZones",
        "CTOCCnfgDrainSettings",
        "CTOCCnfgEPCEFCSettings",
        "CTOCCnfgEfcModules",
        "CTOCCnfgEpcModules",
        "CTOCCnfgAtLineAS",
        "CTOCCnfgMnlSyringe",
        "CTOCCnfgSipper",
        "CTOCCnfgRotaryAS",
        "CTOCCnfgXyzAS",
        "CTOCCnfgSolids",
        "CTOCCnfgSolidsRingdown",
        "CRingdownCRDCommand",
        "CTOCCnfgSyringePump",
        "CTOCCnfgSyringePumpHeader",
    };
    // Stops an entry added to one array only; two entries swapped within one array pass here and
    // fail on the name comparison in the loop.
    static_assert(std::size(classes) == std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(classes[i]->m_lpszClassName, names[i]);
        // The lookup goes by text through the registered classes, the way an archive finds the
        // class of an object it loads.
        EXPECT_EQ(CRuntimeClass::FromName(names[i]), classes[i]);
        // MFC writes the schema number beside the class name and compares it on loading, so it is
        // as fixed as the name.
        EXPECT_EQ(classes[i]->m_wSchema, 1u);
        const std::unique_ptr<CObject> object(classes[i]->CreateObject());
        // Creation gives null for a class without dynamic creation. The fatal check ends the whole
        // test before the next line would use the null pointer, so later classes are not tried.
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetRuntimeClass(), classes[i]);
    }
}

} // namespace
