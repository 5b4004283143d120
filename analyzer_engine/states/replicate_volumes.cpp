// The volume rules of the aspiration and injection states.
#include "analyzer_engine/states/replicate_volumes.h"
#include "analyzer_engine/mode_groups.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace replicate_volumes {

namespace {

// Turns the inputs of one row into whole-number volumes for drawing, injecting, reclaiming and
// combined injection. The main functions first pick volumes by mode, then let special rows replace
// them, and fill the chase last because it depends on the final volumes. They keep no state
// between calls. Drawing and injecting have separate mode chains, so a change to a mode in one
// needs a look at the others.
constexpr int kSample = 0;
constexpr int kReagentBlank = 16;
constexpr int kCleanUpRow = 20;
constexpr int kCombustion = 2;
constexpr int kManualSyringe = 3;
constexpr int kMinimumStandardAcid = 5;

// Cuts toward zero, so 199.9 gives 199 and -0.5 gives 0. NaN and infinity become 0 because casting
// them to int is undefined; a finite value has to fit an int.
int Whole(double value) {
    return std::isfinite(value) ? static_cast<int>(std::trunc(value)) : 0;
}

// The test for a dilution above 0 also guards the divisions by the dilution in the functions
// below.
bool IsDilutedSample(const Inputs& in) {
    return in.sampleType == kSample && in.dilution > 0;
}

bool IsExternallySpargedNpoc(const Inputs& in) {
    return IsIn(in.mode, sm_mode::kNPOC) && in.sparge == 1;
}

// The rows whose stroke the automatic chase fills with rinse water up to
// its capacity: Samples, and in combustion every row drawn from a vial,
// standards, QC and check standards included. The chase carries the rinse
// water's carbon into the furnace; when the standards carry the same chase
// as the samples, the calibration's offset holds that carbon and takes it
// off every result, whatever the rinse water holds. Reagent blanks and
// clean-ups keep their own volumes.
bool IsAutoChased(const Inputs& in) {
    // Tested before the sample type, so a solids row is refused even when it is a Sample.
    if (!in.autoChase || IsIn(in.mode, sm_mode::kSolids)) {
        return false;
    }
    if (in.sampleType == kSample) {
        return true;
    }
    return in.oxidation == kCombustion && !in.cleanUp && in.sampleType != kReagentBlank &&
           in.sampleType != kCleanUpRow;
}

// The chase that fills the stroke up to its capacity, when it is not full.
void FillWithChase(int drawn, int& chase) {
    // A stroke that is already full keeps the chase chosen by its mode; it is not set to 0. With
    // 300 left up to capacity, the chase becomes 300.
    if (drawn < kSampleAndChaseVolume) {
        chase = Whole(kSampleAndChaseVolume - drawn);
    }
}

void AspirationByMode(const Inputs& in, int sample, Aspiration& out) {
    const int acid = Whole(in.acid);
    const int persulfate = Whole(in.persulfate);
    const int chase = Whole(in.chase);
    const int mode = in.mode;
    // ForTCInjectSample doubles the setting in the same way; the two have to agree, or the acid
    // drawn and the acid injected differ. A setting of 50 gives 100.
    const int sandwich = 2 * in.tcAcidSandwich;
    // The first matching branch decides, so the order counts wherever mode groups overlap. A mode
    // that no branch takes leaves the volumes and the image at their defaults.
    if (IsIn(mode, {4, 6, 7})) {
        out.sample = sample;
        out.image = Image{3, 2, 3, 6, 1};
    } else if (mode == 8 && (in.flowPath == 0 || in.flowPath == 1)) {
        out.sample = sample;
        out.acid = acid;
        out.persulfate = in.flowPath == 1 ? persulfate : 0;
        out.image = Image{8, 2, 3, 6, 1};
    } else if (IsIn(mode, sm_mode::kCombustionTICPOCNPOC)) {
        out.sample = sample;
        out.chase = chase;
        out.image = Image{3, 2, 3, 1, 1};
    } else if (IsIn(mode, {19, 20})) {
        out.sample = sample;
        out.image = Image{3, 2, 3, 1, 1};
    } else if (IsIn(mode, sm_mode::kCombustionDifference) && in.flowPath == 0) {
        out.sample = sample;
        out.acid = acid;
        out.image = Image{8, 2, 3, 1, 1};
    } else if ((IsIn(mode, sm_mode::kCombustionDifference) && in.flowPath == 1) ||
               IsIn(mode, sm_mode::kCombustionTCOrTNb)) {
        out.sample = sample;
        out.acid = sandwich;
        out.acidPort = 1;
        out.chase = chase;
        out.image = Image{3, 2, 3, 1, 1};
    } else if (IsIn(mode, sm_mode::kWetTC)) {
        out.sample = sample;
        out.acid = acid;
        out.persulfate = persulfate;
        out.image = Image{11, 2, 3, 6, 1};
    } else if (IsIn(mode, {26, 27, 28, 46, 47})) {
        out.sample = sample;
        // The condition is the whole conjunction: only mode 27 with the oxidizer syringe goes
        // without acid, the other modes of this branch keep it.
        out.acid = mode == 27 && in.oxidizerSyringe ? 0 : acid;
        out.image = Image{8, 2, 3, 6, 1};
    } else if (mode == 31) {
        out.sample = sample;
        out.acid = acid;
        out.chase = IsIn(in.methodMode, row_mode::kTICAndNPOC) ? chase : 0;
        out.image = Image{8, 2, 3, 1, 1};
    } else if (IsInRange(mode, 32, 36)) {
        out.sample = sample;
        out.acid = acid;
        out.chase = chase;
        out.image = Image{8, 2, 3, 1, 1};
    } else if (IsIn(mode, sm_mode::kSolids) && in.solidsModule) {
        // Solids rows take the method's sample volume and their own chase setting, not the row's
        // volumes. Without the solids module this branch is skipped.
        out.sample = Whole(in.methodSample);
        out.pressurisation = -1;
        out.chase = Whole(in.solidsChase);
        const bool wet = IsIn(mode, sm_mode::kWetSolids);
        out.image = Image{3, 2, 3, wet ? 6 : 1, 1};
    }
}

BYTE SplitAcid(const Inputs& in) {
    const int mode = in.mode;
    // Comes first, so a mode in either group never reaches the sparge or flow path rules below.
    if (IsIn(mode, sm_mode::kPOC) || IsIn(mode, sm_mode::kSolids)) {
        return 0;
    }
    // Here the sparge setting decides: 0 splits the acid, any other value does not.
    if (IsIn(mode, {11, 18, 33, 34})) {
        return in.sparge == 0 ? 1 : 0;
    }
    if (IsIn(mode, sm_mode::kCombustionDifference)) {
        return in.flowPath == 0 ? 1 : 0;
    }
    return 1;
}

// The reagent-blank rows of Asp Spl: false when the mode or flow path has
// no volumes for one.
bool AspirationForReagentBlank(const Inputs& in, Aspiration& out) {
    // Cleared before any test, so values left by AspirationByMode do not survive in these three
    // fields even when the function returns false.
    out.split = 0;
    out.reagentWater = 0;
    out.sample = 0;
    const int fixed = Whole(in.reagentBlankFixed);
    if (IsIn(in.mode, sm_mode::kWetTCOrNPOC)) {
        if (in.flowPath == 2) {
            out.acid = fixed;
            out.persulfate = Whole(in.persulfate);
            out.chase = 0;
            out.image = Image{9, 0, 0, 0, 0};
            return true;
        }
        if (in.flowPath == 3) {
            out.acid = 0;
            out.persulfate = fixed;
            out.chase = 0;
            out.image = Image{6, 0, 0, 0, 0};
            return true;
        }
        return false;
    }
    if (!IsIn(in.mode, sm_mode::kCombustionTCOrTNb)) {
        return false;
    }
    const int chase = Whole(in.chase);
    out.persulfate = 0;
    out.chase = chase;
    // This list and the next differ only in the image. Together they hold the same 16 method modes
    // as the list in ForTCInjectSample, and a mode added here belongs there too.
    if (IsIn(in.methodMode, {3, 8, 9, 14, 16, 17, 25, 26, 32})) {
        out.sample = Whole(in.sampleVolume);
        out.acid = 0;
        out.reagentWater = 1;
        out.image = Image{4, 0, 0, 0, 0};
    } else if (IsIn(in.methodMode, {4, 12, 13, 15, 19, 23, 33})) {
        out.sample = Whole(in.sampleVolume);
        out.acid = 0;
        out.reagentWater = 1;
        out.image = Image{5, 0, 0, 0, 0};
    } else {
        // Other method modes draw the fixed acid with no sample, and keep the image chosen by
        // AspirationByMode.
        out.acid = fixed;
    }
    return true;
}

} // namespace

// The pre-acid is truncated before the product. A sample of 500 with pre-acid 800 gives 400000 /
// 40000 = 10; 200 with 500 gives 2.5, cut to 2 and raised to the minimum of 5.
int ExternalSpargeStandardAcid(double methodSample, double preAcid) {
    // 0.000025 is 1/40000; dividing keeps whole products exact.
    return std::max(kMinimumStandardAcid, Whole(methodSample * Whole(preAcid) / 40000.0));
}

Aspiration ForAspirateSampleAndReagents(const Inputs& in) {
    Aspiration out;
    float volume = in.sampleVolume;
    int dilutionWater = 0;
    if (IsDilutedSample(in)) {
        // A method sample of 1000 at dilution 4 draws 250 of sample and 750 of water, while the
        // pressurisation uses the full 1000.
        volume = static_cast<float>(in.methodSample / in.dilution);
        dilutionWater = Whole(in.methodSample - volume);
        out.pressurisation = Whole(in.methodSample);
    }
    AspirationByMode(in, Whole(volume), out);
    // Tested before the manual syringe, so clean-ups and generated water standards are drawn as
    // reagent water whatever the device is.
    if (in.cleanUp || in.autoGeneratedWaterStandard) {
        out.reagentWater = 1;
        out.image = Image{5, 0, 0, 0, 0};
    } else if (in.introDevice == kManualSyringe) {
        out.sample = 0;
        out.pressurisation = -1;
        out.image = IsIn(in.mode, sm_mode::kWetTC) ? Image{8, 0, 0, 0, 0} : Image{4, 0, 0, 0, 0};
    }
    // Follows the device rules because it replaces the acid, and for ordinary rows also the image,
    // that they left. Reagent blanks are handled further down.
    if (IsExternallySpargedNpoc(in)) {
        if (in.autoGeneratedWaterStandard) {
            out.acid = ExternalSpargeStandardAcid(in.methodSample, in.preAcid);
        } else if (in.sampleType != kReagentBlank) {
            out.acid = 0;
            out.image = Image{3, 0, 0, 0, 0};
        }
    }
    out.split = SplitAcid(in);
    // Runs after the other row rules because a reagent blank overrides them. The call is made only
    // for reagent blanks; a false result keeps the error with no sample, split or reagent water.
    if (in.sampleType == kReagentBlank && !AspirationForReagentBlank(in, out)) {
        out.error = ReagentBlankError::kAspirate;
        out.sample = 0;
        out.split = 0;
        out.reagentWater = 0;
    }
    if (IsAutoChased(in)) {
        // Dilution water counts only when a sample is drawn; a manual syringe row has its sample
        // at 0. With 250 of sample, 750 of water and 50 of acid, the stroke already holds 1050.
        const int water = out.sample > 0 ? dilutionWater : 0;
        FillWithChase(out.sample + out.persulfate + out.acid + water, out.chase);
    }
    return out;
}

Injection ForInjectSampleAndReagents(const Inputs& in) {
    Injection out;
    float volume = in.sampleVolume;
    if (IsDilutedSample(in)) {
        volume = static_cast<float>(in.methodSample / in.dilution);
        out.rinse = Whole(in.methodSample - volume);
    }
    const int sample = Whole(volume);
    const int acid = Whole(in.acid);
    const int persulfate = Whole(in.persulfate);
    const int chase = Whole(in.chase);
    const int mode = in.mode;
    // Modes 19 and 20 join 4, 6 and 7 here because an injection has no image, the one thing that
    // sets them apart when drawing.
    if (IsIn(mode, {4, 6, 7, 19, 20})) {
        out.sample = sample;
    } else if (IsIn(mode, sm_mode::kCombustionTICPOCNPOC)) {
        out.sample = sample;
        out.chase = chase;
    } else if ((mode == 8 || mode == 23 || mode == 24) && in.flowPath == 0) {
        out.sample = sample;
        out.acid = acid;
    } else if (mode == 8 && in.flowPath == 1) {
        out.sample = sample;
        out.persulfate = persulfate;
        out.acid = acid;
    } else if (IsIn(mode, sm_mode::kWetTC)) {
        out.sample = sample;
        out.persulfate = persulfate;
        out.acid = acid;
    } else if (IsIn(mode, {26, 28, 46, 47})) {
        out.sample = sample;
        out.acid = acid;
    } else if (mode == 27) {
        out.sample = sample;
        out.acid = in.oxidizerSyringe ? 0 : acid;
    } else if (mode == 31) {
        out.sample = sample;
        out.acid = acid;
        out.chase = IsIn(in.methodMode, row_mode::kTICAndNPOC) ? chase : 0;
    } else if (IsInRange(mode, 32, 36)) {
        out.sample = sample;
        out.acid = acid;
        out.chase = chase;
    } else if (IsIn(mode, sm_mode::kSolids) && in.solidsModule) {
        out.sample = Whole(in.methodSample);
        out.chase = Whole(in.solidsChase);
    }
    // Repeats the rule of ForAspirateSampleAndReagents, so that the acid injected matches the acid
    // drawn.
    if (IsIn(mode, sm_mode::kNPOC) && in.sparge == 1) {
        if (in.autoGeneratedWaterStandard) {
            out.acid = ExternalSpargeStandardAcid(in.methodSample, in.preAcid);
        } else if (in.sampleType != kReagentBlank) {
            out.acid = 0;
        }
    }
    // The two exclusions stand for the branch order used when drawing, where clean-ups and
    // generated water standards come before the manual syringe.
    if (in.introDevice == kManualSyringe && !in.cleanUp && !in.autoGeneratedWaterStandard) {
        out.sample = 0;
    }
    if (in.sampleType == kReagentBlank) {
        // Starts again from an empty injection, dropping the mode's volumes and the rinse, and
        // returns before the rinse and chase steps below.
        out = Injection{};
        const int fixed = Whole(in.reagentBlankFixed);
        const bool known = IsIn(mode, sm_mode::kWetTCOrNPOC);
        if (known && in.flowPath == 2) {
            out.acid = fixed;
            out.persulfate = persulfate;
        } else if (known && in.flowPath == 3) {
            out.persulfate = fixed;
        } else {
            out.error =
                IsIn(mode, sm_mode::kWetNPOC) ? ReagentBlankError::kInject : ReagentBlankError::kAspirate;
        }
        return out;
    }
    // Joins the dilution water to the sample, so 250 and 750 become 1000. It comes before the
    // chase fill, which therefore needs no separate water term.
    out.sample += out.rinse;
    if (IsAutoChased(in)) {
        FillWithChase(out.sample + out.persulfate + out.acid, out.chase);
    }
    return out;
}

// Tells whether dilution water must be added to the injected sample. Rows that are not diluted
// Samples answer false with the flag clear; a diluted Sample whose mode is in none of the groups
// answers false with the flag set.
bool IsAdditionSampleVolumeNeeded(const Inputs& in, bool& unhandled) {
    unhandled = false;
    if (!IsDilutedSample(in)) {
        return false;
    }
    const int mode = in.mode;
    // This group is tested first, so a mode that also belongs to a later group gets no extra
    // water.
    if (IsIn(mode, sm_mode::kCombustionTICThenNPOC)) {
        return false;
    }
    if (IsIn(mode, sm_mode::kCombustionDifference)) {
        return in.flowPath == 1;
    }
    if (IsIn(mode, sm_mode::kCombustionTCOrTNb)) {
        return true;
    }
    if (IsIn(mode, sm_mode::kCombustionNPOC)) {
        return in.sparge == 1;
    }
    unhandled = true;
    return false;
}

TCInjection ForTCInjectSample(const Inputs& in) {
    TCInjection out;
    bool unhandled = false;
    // The flag is not looked at here: a mode without a rule is injected with the row's own volume
    // and no rinse.
    const bool addRinse = IsAdditionSampleVolumeNeeded(in, unhandled);
    float volume = in.sampleVolume;
    if (addRinse) {
        volume = static_cast<float>(in.methodSample / in.dilution);
        out.rinse = Whole(in.methodSample - volume);
    }
    const int sample = Whole(volume);
    const int chase = Whole(in.chase);
    const int mode = in.mode;
    if (IsIn(mode, sm_mode::kCombustionTICPOCNPOC) || IsInRange(mode, 32, 36) ||
        (IsIn(mode, sm_mode::kCombustionDifference) && in.flowPath == 1)) {
        out.sample = sample;
        out.chase = chase;
    } else if (IsIn(mode, sm_mode::kCombustionTCOrTNb)) {
        out.sample = sample;
        out.acid = 2 * in.tcAcidSandwich;
        out.chase = chase;
    }
    if (in.sampleType == kReagentBlank && IsIn(mode, sm_mode::kCombustionTCOrTNb)) {
        out.chase = chase;
        // For these method modes the sample replaces the acid and the syringe is marked to be
        // emptied; the others inject the fixed acid on top of the volumes set above.
        if (IsIn(in.methodMode, {3, 4, 8, 9, 12, 13, 14, 15, 16, 17, 19, 23, 25, 26, 32, 33})) {
            out.sample = sample;
            out.acid = 0;
            out.emptyAll = 1;
        } else {
            out.acid = Whole(in.reagentBlankFixed);
        }
    }
    out.sample += out.rinse;
    if (IsAutoChased(in)) {
        FillWithChase(out.sample + out.acid, out.chase);
    }
    return out;
}

Reclaim ForTCReclaim(const Inputs& in) {
    const double volume = in.sampleVolume;
    // A chased volume of 400 gets a chase of the capacity less 400. Both parts are truncated
    // separately, so a fractional volume can leave their sum one short.
    if (IsAutoChased(in) && volume < kSampleAndChaseVolume) {
        return {Whole(volume), Whole(kSampleAndChaseVolume - volume)};
    }
    return {Whole(volume), Whole(in.chase)};
}

// A sample of 600 with 200 of rinse and 200 of acid gives 800 / 1000 = 0.8. An empty injection
// gives 1.0, which avoids dividing 0 by 0.
double SampleShare(const CombinedInjection& injection) {
    const double row = static_cast<double>(injection.sample) + injection.rinse;
    const double all = row + injection.acid;
    return all > 0.0 ? row / all : 1.0;
}

CombinedInjection ForAspirateAndInjectSample(const Inputs& in) {
    CombinedInjection out;
    int acid = Whole(in.acid);
    double extra = in.additionalSample;
    double volume = in.sampleVolume;
    if (IsDilutedSample(in)) {
        volume = in.methodSample / in.dilution;
        extra = static_cast<double>(in.additionalSample) / in.dilution;
    }
    int replicates = in.replicates;
    // The outlier replicates are added once, even when more than one of these conditions holds.
    if (in.sampleType == kReagentBlank || in.waterStandard || in.outlierEnabled) {
        replicates += in.outlierReplicates;
    }
    if (in.alternativeMethod) {
        ++replicates;
    }
    if (in.cleanUp) {
        out.reagentWater = 1;
    } else if (in.autoGeneratedWaterStandard) {
        out.reagentWater = 1;
        if (IsExternallySpargedNpoc(in)) {
            acid = ExternalSpargeStandardAcid(volume, in.preAcid);
        }
    } else if (in.introDevice == kManualSyringe) {
        // Only the volume per replicate is dropped; the additional sample still counts in the
        // total below.
        volume = 0.0;
    }
    out.sample = Whole(replicates * volume + extra);
    if (IsDilutedSample(in)) {
        // Three replicates of 1000 at dilution 4 with 200 additional give 3 * 250 + 50 = 800 of
        // sample and 3200 - 800 = 2400 of rinse. Subtracting the truncated sample keeps the sum
        // equal to the full total.
        out.rinse = Whole(replicates * in.methodSample + in.additionalSample) - out.sample;
    }
    // The acid was cut to a whole number per replicate before this product, so fractions do not
    // add up over the replicates.
    out.acid = replicates * acid;
    return out;
}

} // namespace replicate_volumes
