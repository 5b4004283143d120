#pragma once

// The device model that answers at a Modbus address: the board models where
// one exists, the generic register bank elsewhere.
#include <memory>

#include "sim/instrument/boards/detector_board.h"
#include "sim/instrument/boards/ext_io_board.h"
#include "sim/instrument/boards/main_board.h"
#include "sim/instrument/boards/rotary_sampler_board.h"
#include "sim/instrument/boards/solids_gas_board.h"
#include "sim/instrument/boards/solids_module_board.h"
#include "sim/instrument/boards/syringe_valve_board.h"

namespace sim {

std::shared_ptr<RegisterBank> MakeBoard(std::uint8_t address, PlantAccess plant);

} // namespace sim
