#pragma once

// What a test or the harness does with the module drivers the core's start
// handed the bus to.
namespace engine_harness {

// A driver released and unbound from the bus.
template <class Driver> void ReleaseDriver() {
    Driver::Release();
    Driver::SetLocalModbus(nullptr);
}

// The detector signals, the external I/O module, the oxidizer controller
// and the syringe pumps' valve module, each released and unbound.
void ReleaseModuleDrivers();

} // namespace engine_harness
