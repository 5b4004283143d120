#pragma once

// The sample volume of a sequence row, one rule for the states that draw it
// and the calculation that divides by it.
class CTOCActiveSequenceRow;
class TOCMethodStruct;

namespace sample_volume {

// The "IRMSVol=" volume of a Sample row when it is one the syringe can draw
// (at least the smallest draw, and with the reserve not above the configured
// syringe), else the method's; microlitres. A refused volume gets one
// run-log warning per machine and replicate of the row.
float RowSampleVolume(const CTOCActiveSequenceRow& row, const TOCMethodStruct& method, int machine);

} // namespace sample_volume
