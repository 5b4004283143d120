#pragma once

// The statistics of a calibration on the panel, as the device computes them
// when a calibration run ends: each standard's mean, standard deviation and
// relative standard deviation of its included replicates' areas, and the
// fitted response factor, R², offset in counts and offset in mass. The
// record's concentrations are in PPB.
class TOCMthCalibAnaStruct;

// Rewrites the figures of `record`; always 0. The volume is the method's
// injection volume in µL (unused for solids, whose amounts are masses).
int ComputeCalibrationStatistics(double injectionVolumeMicrolitres, TOCMthCalibAnaStruct* record, int solids);
