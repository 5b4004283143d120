/*
 * Picks the device model for an address by comparing it with the address constants of the board
 * classes. Each call builds a new object, so register contents are not shared between calls.
 */
#include "sim/instrument/boards/board_factory.h"

namespace sim {

// The plant access is moved into the models that take it and dropped for the others. An address
// without a model still gets a plain RegisterBank, so the result is never null.
std::shared_ptr<RegisterBank> MakeBoard(std::uint8_t address, PlantAccess plant) {
    if (address == MainBoard::kAddress)
        return std::make_shared<MainBoard>(std::move(plant));
    if (address == DetectorBoard::kCO2Address || address == DetectorBoard::kTNbAddress)
        return std::make_shared<DetectorBoard>(address, std::move(plant));
    if (address == SyringeValveBoard::kAddress)
        return std::make_shared<SyringeValveBoard>();
    if (address == ExtIOBoard::kAddress)
        return std::make_shared<ExtIOBoard>();
    if (address == SolidsModuleBoard::kAddress)
        return std::make_shared<SolidsModuleBoard>(std::move(plant));
    if (address == SolidsGasBoard::kAddress)
        return std::make_shared<SolidsGasBoard>(std::move(plant));
    if (address == RotarySamplerBoard::kAddress)
        return std::make_shared<RotarySamplerBoard>(std::move(plant));
    return std::make_shared<RegisterBank>();
}

} // namespace sim
