#pragma once

// What the monitor's result pages need to know of the solids module: whether
// it is the sample introduction in use, and its settings record (whose
// display-%SOM switch decides whether the % SOM column shows).
class CTOCCnfgSolids;

// The solids module is installed and the status record's sample
// introduction in use is the solids one.
bool IsSolidsInUse();
// "GetSolidsCnfg": 0 with the record filled, or -1 with it left as it was.
int FetchSolidsSettings(CTOCCnfgSolids& settings);
