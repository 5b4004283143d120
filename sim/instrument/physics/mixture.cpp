/*
 * Splits and merges bodies of liquid and gas while conserving what they carry. Take, TakeLiquid
 * and Draw all remove liquid through TakeLiquidFraction, which moves the same share of every
 * dissolved amount, so the concentrations left behind do not change. Acidify must come before
 * Sparge for inorganic carbon to leave, since only dissolved CO2 and purgeable organics are
 * stripped.
 */
#include "sim/instrument/physics/mixture.h"

#include <algorithm>
#include <cmath>

namespace sim {

Mixture Mixture::Liquid(double volumeUl, const Composition& content) {
    Mixture m;
    m.liquidUl = volumeUl;
    // 500 uL is 0.5 mL, so a tic of 10 mg/L gives 5 ug.
    const double ml = volumeUl / 1000.0;
    m.ticUg = content.tic * ml;
    m.tocUg = content.toc * ml;
    m.pocUg = content.poc * ml;
    m.tnbUg = content.tnb * ml;
    return m;
}

Mixture Mixture::Air(double volumeUl) {
    Mixture m;
    m.airUl = volumeUl;
    return m;
}

void Mixture::Add(const Mixture& other) {
    liquidUl += other.liquidUl;
    airUl += other.airUl;
    acidUl += other.acidUl;
    persulfateUl += other.persulfateUl;
    ticUg += other.ticUg;
    tocUg += other.tocUg;
    pocUg += other.pocUg;
    tnbUg += other.tnbUg;
    co2Ug += other.co2Ug;
}

void Mixture::Acidify() {
    if (acidUl > 0.0) {
        co2Ug += ticUg;
        ticUg = 0.0;
    }
}

Mixture::Stripped Mixture::Sparge(double gasMl, double perMl) {
    Stripped out;
    if (gasMl <= 0.0 || perMl <= 0.0 || liquidUl <= 0.0) {
        return out;
    }
    const double fraction = 1.0 - std::exp(-perMl * gasMl);
    out.co2Ug = co2Ug * fraction;
    out.pocUg = pocUg * fraction;
    co2Ug -= out.co2Ug;
    pocUg -= out.pocUg;
    return out;
}

Mixture Mixture::TakeLiquidFraction(double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    Mixture out;
    // Overwrites the destination, so out must start empty.
    auto move = [fraction](double& from, double& to) {
        to = from * fraction;
        from -= to;
    };
    move(liquidUl, out.liquidUl);
    move(acidUl, out.acidUl);
    move(persulfateUl, out.persulfateUl);
    move(ticUg, out.ticUg);
    move(tocUg, out.tocUg);
    move(pocUg, out.pocUg);
    move(tnbUg, out.tnbUg);
    move(co2Ug, out.co2Ug);
    return out;
}

Mixture Mixture::Take(double volumeUl) {
    const double total = TotalUl();
    if (total <= 0.0 || volumeUl <= 0.0) {
        return {};
    }
    // With 300 uL of liquid and 100 uL of air, a request for 200 gives a fraction of 0.5: 150 of
    // liquid and 50 of air.
    const double fraction = std::min(volumeUl / total, 1.0);
    const double air = airUl * fraction;
    Mixture out = TakeLiquidFraction(fraction);
    out.airUl = air;
    airUl -= air;
    return out;
}

Mixture Mixture::TakeLiquid(double volumeUl) {
    if (liquidUl <= 0.0 || volumeUl <= 0.0) {
        return {};
    }
    return TakeLiquidFraction(volumeUl / liquidUl);
}

Mixture Mixture::Draw(double volumeUl) {
    Mixture drawn = TakeLiquid(volumeUl);
    // With 80 uL of liquid left, a draw of 100 returns 80 of liquid and 20 of air; that air is new
    // and does not reduce airUl here.
    drawn.airUl = std::max(0.0, volumeUl - drawn.liquidUl);
    return drawn;
}

nlohmann::json Mixture::Dump() const {
    return {{"liquidUl", liquidUl}, {"airUl", airUl}, {"acidUl", acidUl}, {"persulfateUl", persulfateUl},
            {"ticUg", ticUg},       {"tocUg", tocUg}, {"pocUg", pocUg},   {"tnbUg", tnbUg}, {"co2Ug", co2Ug}};
}

} // namespace sim
