// The estimate of a sample preparation's syringe time. The sample
// preparation macros compute it from the syringe commands they will send;
// until they exist there is no estimate, and the Prepare Sample state keeps
// its base time.
#include "analyzer_engine/macros/toc_hardware_resource.h"

int CTOCHardwareResource::EstimateSamplePrepTime(int /*machine*/, const TOCMethodStruct* /*method*/, DWORD& /*ms*/) {
    return -1;
}
