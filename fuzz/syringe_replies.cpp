// Feeds arbitrary bytes, as the bus would hand them over, to the reply
// interpreters of the syringe pump and the XYZ autosampler, with their trace
// lines formatted. Nothing may read past the bytes received, crash or take
// a value from outside them.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/peripherals/xy_sampler.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

int Discard(CString) {
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        CTOCQ750IniConfig::GetInstance()->EnableSyringeCommandsLogging = true;
        TOCGenUtil::SetWriteToDebugFileFuntionPtr(&Discard);
        return true;
    }();
    (void)ready;
    // Exactly the bytes received, in a buffer of their own size, so that the
    // sanitizer sees any read past them.
    const int length = static_cast<int>(std::min<std::size_t>(size, CSyringe::kReplySize));
    std::uint8_t* reply =
        static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(std::max(length, 1))));
    std::copy_n(data, length, reply);

    int value = 0;
    CString error;
    const int code = CSyringe::ProcessCommand(reply, &value, &error, length);
    if (code < -2 || code > 1) {
        std::abort();
    }
    CString version;
    CString status;
    const int versionCode = CSyringe::ProcessCommandForFWVersion(reply, version, status, length);
    if (versionCode < -3 || versionCode > 1 || (versionCode < 0 && !version.IsEmpty()) ||
        version.GetLength() > 6) {
        std::abort();
    }
    const CString text = CXYSampler::ReplyText(reply, length);
    CString xyzData;
    CString xyzError;
    const int xyzCode = CXYSampler::ProcessResponse(text, xyzData, xyzError);
    if (xyzCode < -3 || xyzCode > 0 || text.GetLength() > length) {
        std::abort();
    }
    CXYSampler::LastErrorText(xyzData);
    std::free(reply);
    return 0;
}
