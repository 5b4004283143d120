// Volume checks of a sequence row: what the method draws into the syringe
// against the configured syringe, and what the replicates need against the
// autosampler's vials. Volumes in microlitres.
#include <algorithm>
#include <initializer_list>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/active_seq_support.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"

using active_seq::AddOnce;
using active_seq::Text;

namespace {

// Numbers of the refusal texts; apart from the minimum-draw one, they are filled with the method
// name.
constexpr UINT kTotalVolume = 276;
constexpr UINT kPreAcidVolume = 280;
constexpr UINT kSolidsVolume = 556;
constexpr UINT kVolumeOverSyringe = 2325;
constexpr UINT kAutoGenerationIntro = 275;
constexpr UINT kDilutedVolume = 3073;
constexpr UINT kStockVolume = 3079;
constexpr UINT kDilutedStandardVolume = 3080;
constexpr UINT kBelowMinimumDraw = 4190;

// Labels naming the liquids of a draw; they become the first argument of the kVolumeOverSyringe
// text.
constexpr UINT kSampleLabel = 1656;
constexpr UINT kAcidLabel = 2046;
constexpr UINT kPersulfateAcidLabel = 1796;
constexpr UINT kSampleAcidPersulfateLabel = 1797;
constexpr UINT kSampleAcidLabel = 1798;
constexpr UINT kSampleChaseLabel = 1799;
constexpr UINT kPersulfateLabel = 2592;

// Compared with CTOCHardwareResource::GetOxidationMode; under any other value LargestDraw leaves
// the draw at 0.
constexpr int kWet = 1;
constexpr int kCombustion = 2;
// The acid drawn with the persulfate.
constexpr double kPersulfateAcid = 150.0;
// The smallest volume the syringe can draw, in millilitres.
constexpr double kMinimumSyringeVolume = 0.1;

// Decides whether the vial checks apply at all. VialSize knows the same two devices, so a device
// added only here would get a vial size of 0.
bool IsAutosampler(const TOCConfigStruct& config) {
    return config.siActvIntroDevice == SI_ROTARY_AS || config.siActvIntroDevice == SI_XYZ_AS;
}

// The vial size of the configured autosampler in microlitres; 0 for any
// other tray or introduction.
double VialSize(const TOCConfigStruct& config) {
    if (config.siActvIntroDevice == SI_ROTARY_AS) {
        const auto* rotary = active_seq::SnapshotBlock<CTOCCnfgRotaryAS>(active_seq::kRotaryBlock);
        // A missing block gives tray -1, which matches no known tray and so ends as size 0. The
        // replicate check then refuses every total from 0 upwards.
        const int tray = rotary != nullptr ? rotary->sttrTrayType : -1;
        return tray == 0 ? 40000.0 : tray == 1 ? 14000.0 : 0.0;
    }
    if (config.siActvIntroDevice == SI_XYZ_AS) {
        const auto* xyz = active_seq::SnapshotBlock<CTOCCnfgXyzAS>(active_seq::kXyzBlock);
        return xyz != nullptr && xyz->sttxTrayType == 0 ? 40000.0 : 0.0;
    }
    return 0.0;
}

// The largest replicate count of the numbered standards, and that of the
// reagent-water standard (the last one met).
void StandardReplicates(const TOCMethodStruct& method, int& largest, int& reagentWater) {
    // Both results are reset first, so a method without standards gives 0 and 0. With standard 1
    // at 3 replicates, standard 2 at 5 and standard 0 at 4, the results are largest 5 and
    // reagentWater 4.
    largest = 0;
    reagentWater = 0;
    for (POSITION analysisPosition = method.lstCalibAna.GetHeadPosition(); analysisPosition != nullptr;) {
        const TOCMthCalibAnaStruct* analysis = method.lstCalibAna.GetNext(analysisPosition);
        if (analysis == nullptr) {
            continue;
        }
        for (POSITION position = analysis->lstStandards.GetHeadPosition(); position != nullptr;) {
            const TOCMthCalibAnaStd* standard = analysis->lstStandards.GetNext(position);
            if (standard == nullptr) {
                continue;
            }
            if (standard->nStdNo != 0) {
                largest = std::max(largest, standard->nNoOfRepls);
            } else {
                reagentWater = standard->nNoOfRepls;
            }
        }
    }
}

// A volume of 0 with an empty label means that no rule matched; the syringe comparison then
// passes.
struct Draw {
    double volume = 0.0;
    CString label;
};

// The most the method draws into the syringe in one go, with its label.
Draw LargestDraw(const CTOCMethodKeyInfo& key, int oxidation) {
    // Part of every volume worked out below, so the syringe has to hold it on top of the liquids
    // named in the label.
    const double reserve = CTOCHardwareResource::GetMaxConfiguredSyringeVolume();
    const double sample = key.dSmplVolumePerRepl;
    const double acid = key.dRgntAcidVolume;
    const double persulfate = key.dRgntPersulphateVolume;
    const int mode = key.anaMode;
    const auto label = [](UINT id) { return TOCGenUtil::LoadStringW(id); };
    Draw draw;
    // Overwrites label and volume together, so the text shown always belongs to the volume that is
    // compared. Id 0 stands for no label.
    const auto set = [&draw, &label](UINT id, double volume) {
        draw.label = id != 0 ? label(id) : CString();
        draw.volume = volume;
    };
    // Replaces the draw only when the acid exceeds the volume already held, so a sample draw must
    // have been set before this is called.
    const auto acidIfMore = [&] {
        if (draw.volume < acid) {
            set(kAcidLabel, reserve + acid);
        }
    };
    // Works like acidIfMore, but adds the fixed acid share. With reserve 100, sample 500 and
    // persulfate 1000, the held 600 is below 1000 and becomes 100 + 1000 + 150 = 1250.
    const auto persulfateIfMore = [&](UINT id) {
        if (draw.volume < persulfate) {
            set(id, reserve + persulfate + kPersulfateAcid);
        }
    };
    // Internal sparging counts acid and sample in one draw, external sparging the sample alone;
    // the pre-acid volume of that case is compared separately in
    // CheckForAllVolumeInMethodVsConfigSyringeVolume. Any other sparge type takes the volume
    // passed in, without a label.
    const auto sparged = [&](double other) {
        if (key.spgType == SPARGE_INTERNAL) {
            set(kSampleAcidLabel, reserve + acid + sample);
        } else if (key.spgType == SPARGE_EXTERNAL) {
            set(kSampleLabel, reserve + sample);
        } else {
            set(0, other);
        }
    };
    // Solids modes are settled here and never reach the oxidation branches. Without the solids
    // module the draw stays 0 and passes; without the solids block the chase volume counts as 0.
    if (IsIn(mode, {AM_SOLIDS_TC, AM_SOLIDS_NPOC, AM_SOLIDS_TC_CRDS, AM_SOLIDS_NPOC_CRDS})) {
        if ((oxidation == kWet || oxidation == kCombustion) &&
            CTOCQ750IniConfig::GetInstance()->SolidsModulePresent) {
            const auto* solids = active_seq::SnapshotBlock<CTOCCnfgSolids>(active_seq::kSolidsBlock);
            set(kSampleChaseLabel, reserve + sample + (solids != nullptr ? solids->dSmplChaseVol : 0.0));
        }
        return draw;
    }
    // Which liquids are added together and which compete as separate draws depends on the mode.
    // Volumes joined in one set call share a draw, while the IfMore steps keep a single winner.
    if (oxidation == kWet) {
        if (mode == AM_POC) {
            set(kSampleLabel, reserve + sample);
        } else if (mode == AM_TIC_POC || mode == AM_TIC_POC_NPOC) {
            set(kSampleLabel, reserve + sample);
            // Runs after the sample draw is set and before the persulfate step, so persulfate
            // competes with whichever of the two was kept.
            acidIfMore();
            if (mode == AM_TIC_POC_NPOC) {
                persulfateIfMore(kPersulfateAcidLabel);
            }
        } else if (IsIn(mode, {AM_TOC_TC_MINUS_TIC, AM_ALT_TC, AM_TC_ONLY_CRDS})) {
            set(kSampleAcidPersulfateLabel, reserve + sample + persulfate + acid);
        } else if (IsIn(mode, {AM_ALT_TIC, AM_TIC_ONLY_CRDS})) {
            set(kSampleAcidLabel, reserve + sample + acid);
        } else if (mode == AM_ALT_TIC_AND_NPOC) {
            set(kSampleAcidLabel, reserve + acid + sample);
            persulfateIfMore(kPersulfateLabel);
        } else if (IsIn(mode, row_mode::kAltNPOC)) {
            // With neither internal nor external sparging the draw falls back to the reserve
            // alone, which persulfate can still replace in the next step.
            sparged(reserve);
            persulfateIfMore(kPersulfateLabel);
        }
    } else if (oxidation == kCombustion) {
        if (mode == AM_POC) {
            set(kSampleLabel, reserve + sample);
        } else if (IsIn(mode, {AM_TIC_POC, AM_TIC_POC_NPOC, AM_TIC_POC_NPOC_TNB})) {
            set(kSampleLabel, reserve + sample);
            // Combustion has no persulfate step, so only sample and acid compete here.
            acidIfMore();
        } else if (IsIn(mode, {AM_TOC_TC_MINUS_TIC, AM_TNB, AM_TC_TNB, AM_TOC_TC_MINUS_TIC_TNB, AM_ALT_TC,
                               AM_TC_ONLY_CRDS})) {
            set(kSampleChaseLabel, reserve + key.m_dChaseVolume + sample);
        } else if (IsIn(mode, {AM_NPOC_TNB, AM_ALT_NPOC, AM_NPOC_ONLY_CRDS})) {
            // Unlike the wet branch, a method that is sparged neither way gets 0 here and
            // therefore passes the syringe check.
            sparged(0.0);
        } else if (IsIn(mode, {AM_TIC_NPOC_TNB, AM_ALT_TIC, AM_ALT_TIC_AND_NPOC, AM_TIC_ONLY_CRDS})) {
            set(kSampleAcidLabel, reserve + sample + acid);
        }
    }
    return draw;
}

} // namespace

int CActiveSeqHandler::GetSyringeSize() const {
    TOCConfigStruct config;
    // Without an active configuration, or with a size outside the list such as 750, the result is
    // 0. Callers test for volumes greater than this, so every positive volume is then refused.
    if (!active_seq::ActiveConfig(config)) {
        return 0;
    }
    return IsIn(config.syringeSizeActive, {100, 500, 1000, 2500, 5000, 10000, 25000})
               ? config.syringeSizeActive
               : 0;
}

int CActiveSeqHandler::CheckRBVolumesVsSyringeSize(const TOCMethodStruct& method, CString& error) {
    const double syringe = GetSyringeSize();
    const auto* rwrb = active_seq::SnapshotBlock<CTOCCnfgRWRBSettings>(active_seq::kRWRBBlock);
    const double blank = rwrb != nullptr ? rwrb->dReagentBlankFixedVolume : 0.0;
    // The blank is tested alone first, because the sums below do not include it for every mode. A
    // missing settings block counts as a blank of 0, and a blank equal to the syringe size still
    // passes.
    if (blank > syringe) {
        AddOnce(error, _T("Reagent Blank Volume should be less than Active Config Syringe Volume"));
        return -1;
    }
    const int oxidation = CTOCHardwareResource::GetOxidationMode();
    const int mode = method.amActive;
    double sum = 0.0;
    CString label;
    // At most one sum is formed, and a mode in none of the lists keeps 0 and passes. For example,
    // a blank of 400 plus 700 persulfate gives 1100, which a 1000 syringe refuses.
    if (oxidation == kWet && IsIn(mode, {0, 3, 4, 5, 8, 9, 10, 12, 23, 25, 26, 32, 33})) {
        sum = blank + method.dRgntPersulphateVolume;
        label = _T("(ReagentBlankFixedVolume + PersulphateVolume)");
    } else if (oxidation == kCombustion && IsIn(mode, {0, 5, 22})) {
        sum = method.m_dChaseVolume + blank;
        label = _T("(ChaseVolume + ReagentBlankFixedVolume)");
    } else if (oxidation == kCombustion && IsIn(mode, {3, 4, 8, 9, 12, 13, 14, 15, 16, 17, 19, 23, 25, 26})) {
        sum = method.m_dChaseVolume + method.dSmplVolumePerRepl;
        label = _T("(ChaseVolume + SampleVolumePerReplicate)");
    }
    if (sum > syringe) {
        CString text;
        text.Format(_T("Reagent Blank Volume %s should be less than Active Config Syringe Volume\n"), label);
        // The text carries no method name, so several methods failing with the same label leave
        // one line in the error text.
        AddOnce(error, text);
        return -1;
    }
    return 0;
}

int CActiveSeqHandler::CheckForAllVolumeInMethodVsConfigSyringeVolume(const TOCConfigStruct& /*config*/,
                                                                      MethodKeyInfoList& keys,
                                                                      const CString& name, SmplType type,
                                                                      CString& error) {
    // A name without a key record returns 0, so a caller that needs the method to exist must check
    // that elsewhere. The limit comes from GetSyringeSize, which reads the active configuration
    // itself and not the one passed in.
    const CTOCMethodKeyInfo* key = active_seq::FindKey(keys, name);
    if (type == SMPL_TYPE_CLEAN_UP || key == nullptr) {
        return 0;
    }
    const double syringe = GetSyringeSize();
    int result = 0;
    // Does not return early: the draw below is checked too, so one method can add both texts.
    if (IsIn(key->anaMode, row_mode::kAltNPOC) && key->spgType == SPARGE_EXTERNAL &&
        key->dSmplPreAcidVolume > syringe) {
        AddOnce(error, Text(kPreAcidVolume, name));
        result = -1;
    }
    const Draw draw = LargestDraw(*key, CTOCHardwareResource::GetOxidationMode());
    // A draw equal to the syringe size passes. Solids methods get a text without the draw's label.
    if (draw.volume > syringe) {
        AddOnce(error, TOCGenUtil::IsSolidsAnalysisMode(key->anaMode)
                           ? Text(kSolidsVolume, name)
                           : Text(kVolumeOverSyringe, draw.label, name));
        result = -1;
    }
    return result;
}

int CActiveSeqHandler::CheckForTotalVolumeVsSampleIntroVialSize(const TOCConfigStruct& config,
                                                                MethodKeyInfoList& keys, int reps,
                                                                const CString& name, SmplType type,
                                                                active_seq::MethodCache& methods,
                                                                CString& error) {
    // Clean-up and reagent blank rows are exempt, as is any introduction without vials.
    if (!IsAutosampler(config) || type == SMPL_TYPE_CLEAN_UP || type == SMPL_TYPE_REAGENT_BLANK) {
        return 0;
    }
    const CTOCMethodKeyInfo* key = active_seq::FindKey(keys, name);
    if (key == nullptr) {
        return 0;
    }
    // The additional replicates count only with the outlier option on; the calibration branch
    // below can still set them for reagent water.
    const int extra = key->m_bEnableOutlier != 0 ? key->usORCAddlRepl : 0;
    int n = reps;
    int e = extra;
    if (type == SMPL_TYPE_CALIBRATION) {
        int code = 0;
        CString ignored;
        const TOCMethodStruct* method = methods.Find(name, code, ignored);
        if (method == nullptr) {
            // The loader's text is dropped here, so the caller learns of the failure from the
            // returned code alone.
            return code != 0 ? code : -1;
        }
        int largest = 0;
        int reagentWater = 0;
        StandardReplicates(*method, largest, reagentWater);
        if (method->bIsAutoGenerated == 0) {
            // Picks the vial with the greater need. With largest 3, reagentWater 5, 2 additional
            // replicates and the outlier option off, 3 + 0 < 2 + 5, so n becomes 5 and e becomes
            // 2. With largest 8 the test fails, giving n = 8 and e = 0.
            if (largest + extra < key->usORCAddlRepl + reagentWater) {
                n = reagentWater;
                e = key->usORCAddlRepl;
            } else {
                n = largest;
            }
        }
    }
    // Difference modes inject twice per replicate, but the additional ones are not doubled. With 4
    // replicates, 2 additional and 500 per injection, the total is (8 + 2) * 500 = 5000.
    const int injections = TOCGenUtil::IsDiffernceMode(key->anaMode) ? 2 * n : n;
    const double total = (injections + e) * key->dSmplVolumePerRepl;
    // A total equal to the vial size is refused as well: 28 injections of 500 need 14000 and do
    // not pass for a 14000 vial.
    if (total >= VialSize(config)) {
        AddOnce(error, Text(kTotalVolume, name));
        return -1;
    }
    return 0;
}

int CActiveSeqHandler::CheckForAutoGenerateVsSampleIntro(const TOCConfigStruct& config,
                                                         MethodKeyInfoList& keys, const CString& name,
                                                         CString& error) {
    const CTOCMethodKeyInfo* key = active_seq::FindKey(keys, name);
    if (key == nullptr || key->bIsAutoGenerated == 0) {
        return 0;
    }
    if (!IsAutosampler(config)) {
        AddOnce(error, Text(kAutoGenerationIntro, name));
        return -1;
    }
    // Factor times dilution volume is the full diluted amount, which may just fill the vial.
    // Factor 10 with 1500 gives 15000: too much for a 14000 vial, but accepted for 40000.
    if (key->sDilutionFactor * key->dDilutionVol > VialSize(config)) {
        AddOnce(error, Text(kDilutedVolume, name));
        return -1;
    }
    return 0;
}

int CActiveSeqHandler::CheckForAutoGenCalibTotalVolVsSampleIntroVialSize(const TOCConfigStruct& config,
                                                                         const TOCMethodStruct& method,
                                                                         CString& error) {
    if (!IsAutosampler(config) || method.bIsAutoGenerated == 0) {
        return 0;
    }
    int largest = 0;
    int reagentWater = 0;
    StandardReplicates(method, largest, reagentWater);
    // Only the numbered standards count towards the need; the reagent-water replicates are left
    // out.
    const double need = method.dSmplVolumePerRepl * largest;
    int result = 0;
    // What remains of a full vial after the dilution volume is taken out must cover the need. With
    // a 14000 vial, 1500 taken out and 5 replicates of 500, 12500 is left for 2500.
    if (VialSize(config) - method.dDilutionVol < need) {
        AddOnce(error, Text(kStockVolume, method.strName));
        result = -1;
    }
    // Tested even if the stock check failed, so both texts can appear. With factor 2 and dilution
    // volume 1500, (2 - 1) * 1500 = 1500 falls short of a need of 2500 and is refused; factor 3
    // gives 3000 and passes.
    if ((method.sDilutionFactor - 1) * method.dDilutionVol < need) {
        AddOnce(error, Text(kDilutedStandardVolume, method.strName));
        result = -1;
    }
    return result;
}

int CActiveSeqHandler::CheckForAdditionalSampleDilutionFactor(const CTOCSequenceRow& row,
                                                              const CTOCMethodKeyInfo* key, CString& error) {
    int factor = 0;
    // The factor is read from the row's comment text. A row whose factor cannot be read, or is
    // zero or negative, passes; this also keeps the division below from dividing by zero.
    if (key == nullptr ||
        CTOCActiveSequenceRow::GetSampleAdditionalDilutionFactor(factor, row.strComments) != 0 ||
        factor <= 0) {
        return 0;
    }
    // Both sides are cut to whole microlitres, with a minimum of 100. A volume of 500 at factor 5
    // gives 100 and passes, while 250 at factor 3 gives 83 and is refused.
    const auto drawn = static_cast<long long>(key->dSmplVolumePerRepl / factor);
    const auto minimum = static_cast<long long>(kMinimumSyringeVolume * 1000.0);
    if (drawn < minimum) {
        // Appended without AddOnce, so the text is repeated for each refused row.
        error += TOCGenUtil::LoadStringW(kBelowMinimumDraw);
        return -1;
    }
    return 0;
}
