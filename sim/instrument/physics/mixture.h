#pragma once

// A well-mixed body of liquid and gas (a syringe barrel, a vial, the liquid
// of a chamber): its volumes and the carbon and nitrogen it carries.
// Reagents are tracked by volume because their mere presence drives the
// chemistry (acid frees inorganic carbon, persulfate oxidises organics).
// Carbon freed as CO2 stays dissolved until gas is bubbled through, which
// also carries the purgeable organics away.
#include "sim/instrument/scenario.h"

#include <nlohmann/json.hpp>

namespace sim {

struct Mixture {
    double liquidUl = 0.0; // all liquid, reagents included
    double airUl = 0.0;
    double acidUl = 0.0;       // included in liquidUl
    double persulfateUl = 0.0; // included in liquidUl
    double ticUg = 0.0;
    double tocUg = 0.0;
    double pocUg = 0.0;
    double tnbUg = 0.0;
    double co2Ug = 0.0; // carbon as dissolved CO2, freed but not yet sparged

    // Liquid of a composition given in mg/L (= ug/mL).
    static Mixture Liquid(double volumeUl, const Composition& content);
    static Mixture Air(double volumeUl);

    double TotalUl() const { return liquidUl + airUl; }
    double CarbonUg() const { return ticUg + tocUg + pocUg + co2Ug; }

    // Acid turns the inorganic carbon into dissolved CO2 at once.
    void Acidify();
    // What `gasMl` of gas bubbled through the liquid carries away, at `perMl`
    // (first order): the dissolved CO2 and the purgeable organic carbon.
    struct Stripped {
        double co2Ug = 0.0;
        double pocUg = 0.0;
    };
    Stripped Sparge(double gasMl, double perMl);

    void Add(const Mixture& other);
    // Removes `volumeUl` of the whole (gas and liquid alike, the barrel being
    // well mixed); at most what there is.
    Mixture Take(double volumeUl);
    // Removes `volumeUl` of the liquid only, with its share of everything
    // dissolved; at most what there is.
    Mixture TakeLiquid(double volumeUl);
    // What a syringe draws from here: liquid up to `volumeUl`, air for the
    // rest (an empty vial gives air).
    Mixture Draw(double volumeUl);

    nlohmann::json Dump() const;

private:
    // Removes `fraction` (0..1) of the liquid and of what it carries.
    Mixture TakeLiquidFraction(double fraction);
};

} // namespace sim
