#pragma once

// Scope of the enumerations that the instrument core's command interface
// takes as arguments. Carries no data and has no archive form.
class CCoreDatatypes {
public:
    enum CHAMBER_ID { CHAMBER_1 = 1, CHAMBER_2 = 2, CHAMBER_BOTH = 3 };
    enum ManualPrime { PRIME_ACID = 0, PRIME_PERSULFATE = 1, PRIME_RINSE = 2, PRIME_SYRINGE = 3, PRIME_SAMPLE = 4, PRIME_ALL = 5 };
    enum SYRINGE_POSITION {
        POS_SPARGE = 1,
        POS_TIC = 2,
        POS_TOC_TC = 3,
        POS_PERSULFATE = 4,
        POS_ACID = 5,
        POS_SAMPLE = 6,
        POS_WASTE = 7,
        POS_RINSE_LOOPFILL = 8
    };

    CCoreDatatypes();
    CCoreDatatypes(const CCoreDatatypes&);
    CCoreDatatypes& operator=(const CCoreDatatypes&);
    virtual ~CCoreDatatypes();
};
