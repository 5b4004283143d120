/*
 * Tears down four module drivers in turn, each through its static Release and then a null Modbus
 * pointer.
 */
#include "analyzer_engine/testing/bus_drivers.h"

#include "analyzer_engine/bus/bdd_controller.h"
#include "analyzer_engine/bus/ext_io_module.h"
#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/peripherals/syringe_pump_valve_module.h"

namespace engine_harness {

void ReleaseModuleDrivers() {
    // The list is fixed: a further driver needs its own line to be unbound here.
    ReleaseDriver<CSignalDataHandler>();
    ReleaseDriver<CExtIOModule>();
    ReleaseDriver<CBDDController>();
    ReleaseDriver<CSyringePumpValveModule>();
}

} // namespace engine_harness
