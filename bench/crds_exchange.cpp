// One CRDS exchange (a command and its reply) over the simulated analyser on
// a pseudo-terminal paced at the scenario's baud rate, for replies of 10 to
// 4096 characters. Column "ratio_to_limit": the exchange's time over the
// time its bytes take on the line (10 bits a byte) plus one 15 ms poll of
// the link; at most about 1 means the link adds no more than one poll.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "analyzer_engine/peripherals/ringdown_crd.h"
#include "platform/os/clock.h"
#include "sim/instrument/lines/secondary_line.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace {

constexpr std::uint32_t kBaud = 38400;
// "_Instr_ClearErrors" and its CR.
constexpr double kCommandBytes = 19;

void BM_CrdsExchange(benchmark::State& state) {
    const auto replyBytes = static_cast<std::size_t>(state.range(0));
    sim::testing::SimulatedInstrumentOptions options;
    options.scenario.com2Peer = "crds";
    options.scenario.com2.baud = kBaud;
    options.scenario.com2.pacing = true;
    sim::testing::SimulatedInstrument instrument(std::move(options));
    // The "OK" reply filled to the length asked for.
    instrument.Com2Line().SetCrdsFaults({.length = replyBytes});

    RingdownConnectionSettings settings;
    settings.dwPortNumber = 2;
    settings.dwBaudRate = kBaud;
    settings.byDataBits = 8;
    settings.lReadTimeout = 1000;
    settings.dwReceiveTimeout = 5000;
    CRingdownCRD& link = *CRingdownCRD::GetInstance();
    if (link.Connect(settings) != 0) {
        state.SkipWithError("cannot open COM2:");
        CRingdownCRD::Release();
        return;
    }
    CList<CString, const CString&> arguments;
    std::int64_t failures = 0;
    const DWORD start = platform::Clock::GetTickCount();
    for (auto _ : state) {
        CString reply;
        CString error;
        RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
        const int result = link.GetCommandResponse(RINGDOWN_INSTR_CLEARERRORS, arguments, reply, error, code);
        failures += result != 0 || static_cast<std::size_t>(reply.GetLength()) != replyBytes ? 1 : 0;
    }
    const double exchangeMs = static_cast<double>(platform::Clock::GetTickCount() - start) /
                              static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    const double lineMs = (kCommandBytes + static_cast<double>(replyBytes)) * 10.0 * 1000.0 / kBaud;
    state.counters["ratio_to_limit"] = exchangeMs / (lineMs + CRingdownCRD::kPollMs);
    state.counters["failures"] = static_cast<double>(failures);
    CRingdownCRD::Release();
}

} // namespace

BENCHMARK(BM_CrdsExchange)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
