#pragma once

// Calibration records for the tests of the screens that show or compute
// them: standards given as (number, concentration or mass, areas), each
// area negative for an excluded replicate.
#include <initializer_list>
#include <memory>

#include "shared_types/records/calibration.h"

namespace panel_testing {

struct StandardSpec {
    int number;
    double amount; // the concentration in the record's unit, or the mass
    std::initializer_list<double> areas;
};

// Each replicate carries its 1-based number; `solids` puts the amount into
// the mass. A negative area stands for the excluded replicate of that area.
inline std::unique_ptr<TOCMthCalibAnaStruct> MakeCalibRecord(std::initializer_list<StandardSpec> standards,
                                                             bool solids = false) {
    auto record = std::make_unique<TOCMthCalibAnaStruct>();
    for (const StandardSpec& spec : standards) {
        auto* standard = new TOCMthCalibAnaStd;
        standard->nStdNo = spec.number;
        (solids ? standard->dMass1 : standard->dConc) = spec.amount;
        standard->nNoOfRepls = static_cast<int>(spec.areas.size());
        int number = 0;
        for (const double area : spec.areas) {
            auto* replicate = new TOCMthCalibAnaStdRepl;
            replicate->nReplNo = ++number;
            replicate->dArea = area < 0 ? -area : area;
            replicate->bOutlierExcluded = area < 0 ? 1 : 0;
            standard->lstReplicates.AddTail(replicate);
        }
        record->lstStandards.AddTail(standard);
    }
    return record;
}

} // namespace panel_testing
