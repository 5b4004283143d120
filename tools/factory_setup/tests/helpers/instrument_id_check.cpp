// DeviceHost's own check of the instrument identifier, as a program of its
// own (it links the records services, which FactorySetup does not): prints
// the result and the identifier on one line.
#include "local_records/settings/device_host_config_general_service.h"
#include "shared_types/util/toc_gen_util.h"

#include <cstdio>

int main() {
    TOCGenUtil::SetResourceModule("device_host_text");
    CString instrumentId;
    CString error;
    const int result =
        CDeviceHostConfigGeneralService::GetInstance()->GetDeviceInstrumentID(CString(), instrumentId, error);
    std::printf("%d %s%s\n", result, instrumentId.ToUtf8().c_str(), error.ToUtf8().c_str());
    return 0;
}
