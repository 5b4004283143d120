// Feeds arbitrary bytes to a fresh command-response connection's handler, as
// a PC may send them: every input gets an answer that loads as a response,
// or the connection is closed; no input registers a session without a
// validated user.
#include "device_host/command_response_handler.h"
#include "device_host/serving_gate.h"
#include "fuzz_root.h"
#include "local_records/settings/device_ini_configs.h"
#include "platform/os/host_path.h"
#include "record_round_trip.h"
#include "shared_types/protocol/envelopes.h"
#include "shared_types/util/toc_gen_util.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

bool Prepare() {
    platform::HostPath::SetRootForTesting(fuzz_root::Root());
    TOCGenUtil::SetResourceModule("device_host_text");
    CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    serving_gate::SetCoreStartFinished(true);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool prepared = Prepare();
    (void)prepared;
    CCommandResponseHandler handler(nullptr, true);
    std::vector<BYTE> answer;
    const int status = handler.Process(data, static_cast<int>(size), answer);
    if (status >= 0) {
        CTOCResponsePacket response;
        if (!record_fuzz::Load(response, answer.data(), answer.size())) {
            std::abort(); // every answer the handler sends must load
        }
    }
    if (handler.IsRegistered()) {
        std::abort(); // nobody was validated on this connection
    }
    return 0;
}
