// The fixed rules of the activity controller: which running activities block
// each activity, and the numbers of the activity names in the host program's
// text module.
#include "shared_types/status/activity_controller.h"

#include "shared_types/util/toc_gen_util.h"

#include <initializer_list>

namespace {

// Turns activity numbers into a mask, so Bits({0, 2}) is 5. Numbers must stay within 0 to 63; in
// the constexpr tables below, a larger one fails to compile.
constexpr ULONGLONG Bits(std::initializer_list<int> activities) {
    ULONGLONG mask = 0;
    for (int activity : activities) {
        mask |= 1ULL << activity;
    }
    return mask;
}

// Shared by activities 2 and 3. Activity 4 has its own row without bit 0, so the active sequence
// can be updated during a run but not loaded or unloaded.
constexpr ULONGLONG kPreparingSequence = Bits({0, 2, 3, 4, 7, 55});
// Holds both 18 and 19, so wakeup and shutdown exclude each other as well as a second start of
// themselves.
constexpr ULONGLONG kAutoStartup = Bits({0, 18, 19, 35, 36, 37, 55});
constexpr ULONGLONG kChamberWork = Bits({0, 7, 37, 39, 40, 41, 42, 45, 48, 49, 55});
// Bit 0 is left out because a run blocks solids work only with the solids sampler in use or a CRDS
// module present; GetBlockConditionBitmask adds it then.
constexpr ULONGLONG kSolidsWork = Bits({31, 46, 55});
constexpr ULONGLONG kCRDSWork = Bits({55, 59, 60});

// The running activities that block each activity whatever the instrument
// facts; the rules that depend on them are in GetBlockConditionBitmask.
constexpr ULONGLONG kBlockedBy[CActivityController::kActivityCount] = {
    /* 0 */ Bits({0,  2,  3,  7,  10, 13, 14, 15, 16, 23, 27, 28, 29, 30, 32, 34,
                  35, 36, 37, 38, 39, 40, 41, 45, 46, 47, 48, 49, 55, 56, 59, 60}),
    /* 1 */ Bits({1}),
    /* 2 */ kPreparingSequence,
    /* 3 */ kPreparingSequence,
    /* 4 */ Bits({2, 3, 4, 7}),
    /* 5 */ Bits({5}),
    /* 6 */ Bits({6, 55}),
    /* 7 */ Bits({0, 2, 3, 7, 32, 33, 34, 35, 36, 37, 38, 39, 40, 45, 48, 49, 55}),
    /* 8 */ Bits({8, 55}),
    /* 9 */ Bits({9, 33, 55}),
    /* 10 */ Bits({10, 34, 55}),
    /* 11 */ Bits({11, 55}),
    /* 12 */ Bits({12, 55}),
    /* 13 */ Bits({0, 13, 55}),
    /* 14 */ Bits({0, 14, 55}),
    /* 15 */ Bits({0, 15, 48, 55}),
    /* 16 */ Bits({0, 15, 38, 48, 55}),
    /* 17 */ Bits({0, 17, 55}),
    /* 18 */ kAutoStartup,
    /* 19 */ kAutoStartup,
    /* 20 */ 0,
    /* 21 */ Bits({21}),
    /* 22 */ Bits({22, 55}),
    /* 23 */ 0,
    /* 24 */ Bits({24, 55}),
    /* 25 */ 0,
    /* 26 */ 0,
    /* 27 */ Bits({0, 27}),
    /* 28 */ Bits({0, 28}),
    /* 29 */ Bits({0, 29}),
    /* 30 */ Bits({0, 30}),
    /* 31 */ kSolidsWork,
    /* 32 */ Bits({8, 55}),
    /* 33 */ Bits({9, 33, 55}),
    /* 34 */ Bits({0, 55}),
    /* 35 */ Bits({0, 17, 18, 19, 35, 36, 37, 55, 58}),
    /* 36 */ Bits({0, 17, 18, 19, 35, 37, 48, 49, 55, 58}),
    /* 37 */ Bits({0, 17, 18, 19, 35, 36, 37, 40, 45, 48, 49, 55, 58}),
    /* 38 */ Bits({0, 7, 38, 48, 49, 55}),
    /* 39 */ Bits({0, 7, 40, 41, 42, 45, 48, 49, 55}),
    /* 40 */ kChamberWork,
    /* 41 */ Bits({0, 7, 35, 36, 37, 38, 39, 40, 42, 45, 48, 49, 55}),
    /* 42 */ Bits({0, 7, 35, 36, 37, 38, 39, 40, 41, 45, 48, 49, 55}),
    /* 43 */ Bits({43}),
    /* 44 */ Bits({44}),
    /* 45 */ kChamberWork,
    /* 46 */ kSolidsWork,
    /* 47 */ Bits({0, 46, 55}),
    /* 48 */ Bits({0, 7, 32, 33, 34, 35, 36, 37, 38, 39, 40, 42, 45, 49, 55}),
    /* 49 */ Bits({0, 7, 36, 37, 38, 39, 40, 41, 42, 45, 48, 55}),
    /* 50 */ Bits({0}),
    /* 51 */ Bits({51}),
    /* 52 */ Bits({52}),
    /* 53 */ Bits({52}),
    /* 54 */ Bits({54}),
    /* 55 */ 0,
    /* 56 */ Bits({0, 56}),
    /* 57 */ 0,
    /* 58 */ 0,
    /* 59 */ kCRDSWork,
    /* 60 */ kCRDSWork,
};

// Text numbers of the activity names (0: no name) and of the refusal text.
struct ActivityTextIds {
    UINT device;
    UINT panel;
};

// Indexed by activity number, so the order must follow the enum. A missing last entry would
// compile and silently become {0, 0}. The numbers cannot be computed from the activity: 45 breaks
// the sequence with {553, 9}. An activity without a name, such as 31, still gets its own line in a
// refusal, just with no text on it.
constexpr ActivityTextIds kActivityNameIds[CActivityController::kActivityCount] = {
    {1691, 57554}, {1692, 57579}, {1693, 57578}, {1694, 57588}, {1695, 57590}, {1696, 57479}, {1697, 57523},
    {1698, 57467}, {1699, 57601}, {1700, 57608}, {1701, 57591}, {1702, 57602}, {1703, 57597}, {1704, 57604},
    {1705, 57593}, {1706, 57598}, {1707, 57595}, {1708, 57592}, {1709, 57539}, {1710, 57536}, {1711, 57607},
    {1712, 57596}, {1713, 57600}, {1714, 57594}, {1715, 57617}, {1716, 57599}, {1717, 57603}, {0, 0},
    {0, 0},        {0, 0},        {0, 0},        {0, 0},        {1718, 57534}, {1719, 57540}, {1720, 57520},
    {1721, 57532}, {1722, 57522}, {1723, 57533}, {1724, 57526}, {1725, 57538}, {1726, 57521}, {1727, 57525},
    {1728, 57524}, {1729, 57606}, {1730, 57605}, {553, 9},      {0, 0},        {0, 0},        {1731, 57535},
    {1732, 57528}, {1733, 57527}, {1734, 57531}, {1735, 57530}, {1736, 57529}, {1737, 57537}, {1690, 57542},
    {0, 0},        {0, 0},        {0, 0},        {0, 0},        {0, 0},
};
// This text is used as a format string with the blocker list as its one argument, so its wording
// must keep a single matching placeholder.
constexpr ActivityTextIds kRefusalTextId = {1689, 57567};

constexpr UINT ForThisBuild(ActivityTextIds ids) {
#ifdef PANEL_TYPES
    return ids.panel;
#else
    return ids.device;
#endif
}

} // namespace

// The range test keeps the shift defined for NO_ACTIVITY (-1) and for values past 60. Their mask
// of 0 makes the callers harmless no-ops: setting or clearing changes nothing, and a query finds
// nothing running.
ULONGLONG CActivityController::GetBitMask(ACTIVITY_MASK activity) {
    return activity >= 0 && activity < kActivityCount ? 1ULL << activity : 0;
}

ULONGLONG CActivityController::GetBlockConditionBitmask(ACTIVITY_MASK activity) const {
    // Must come before the table read, since NO_ACTIVITY would index in front of the first row.
    if (GetBitMask(activity) == 0) {
        return 0;
    }
    CSingleLock lock(&m_lock, TRUE);
    // The switch below only adds bits to this row, so a blocker listed in the table holds for
    // every instrument setup. Rows need not mirror each other: 55 blocks many activities, yet its
    // own row is empty, so power-up can start whatever is running.
    ULONGLONG blockers = kBlockedBy[activity];
    const bool printer = m_nAttachPrinter != 0;
    const bool crds = m_nWithCRDSModule == 1;
    const SampleIntro autoSampler = m_eActiveAutoSampler;
    switch (activity) {
    case RUNNING_SEQUENCE:
        if (printer) {
            blockers |= Bits({CONTEXT_PRINTING});
        }
        // The configuration of the autosampler in use must not change under a run.
        switch (autoSampler) {
        case SI_ROTARY_AS:
            blockers |= Bits({UPDATE_ROTARY_AS_CONFIG});
            break;
        case SI_XYZ_AS:
            // Maintenance is added here but not for the rotary or solids sampler, because row 0
            // already lists 32 and 46 and lacks 33.
            blockers |= Bits({UPDATE_XYZ_AS_CONFIG, XYZ_AS_MAINTENANCE});
            break;
        case SI_MANUAL_SYRINGE:
            blockers |= Bits({UPDATE_MANUAL_SYRINGE_CONFIG});
            break;
        case SI_SIPPER:
            blockers |= Bits({UPDATE_SIPPER_CONFIG});
            break;
        case SI_SOLIDS:
            blockers |= Bits({UPDATE_SOLIDS_CONFIG});
            break;
        // SI_ATLINE_AS needs no case, as row 0 lists its configuration (10) and maintenance (34)
        // unconditionally.
        default:
            break;
        }
        break;
    case CONTEXT_PRINTING:
        // Mirrors the printer test under RUNNING_SEQUENCE; both must change together. Without a
        // printer, a run and context printing may overlap in either order.
        if (printer) {
            blockers |= Bits({RUNNING_SEQUENCE});
        }
        break;
    case UPDATE_ROTARY_AS_CONFIG:
    case ROTARY_AS_MAINTENANCE:
        // With the rotary sampler in use, row 32 grows from {8, 55} to {0, 8, 55}. With another
        // sampler its maintenance may start during a run, although row 0 still stops a run from
        // starting during that maintenance.
        if (autoSampler == SI_ROTARY_AS) {
            blockers |= Bits({RUNNING_SEQUENCE});
        }
        break;
    case UPDATE_XYZ_AS_CONFIG:
    case XYZ_AS_MAINTENANCE:
        if (autoSampler == SI_XYZ_AS) {
            blockers |= Bits({RUNNING_SEQUENCE});
        }
        break;
    case UPDATE_ATLINE_AS_CONFIG:
        // Only the configuration is handled here, because the row for ATLINE_AS_MAINTENANCE
        // already contains bit 0.
        if (autoSampler == SI_ATLINE_AS) {
            blockers |= Bits({RUNNING_SEQUENCE});
        }
        break;
    case UPDATE_SIPPER_CONFIG:
        if (autoSampler == SI_SIPPER) {
            blockers |= Bits({RUNNING_SEQUENCE});
        }
        break;
    case UPDATE_MANUAL_SYRINGE_CONFIG:
        if (autoSampler == SI_MANUAL_SYRINGE) {
            blockers |= Bits({RUNNING_SEQUENCE});
        }
        break;
    case UPDATE_SOLIDS_CONFIG:
    case SOLIDS_MAINTENANCE:
        if (autoSampler == SI_SOLIDS || crds) {
            blockers |= Bits({RUNNING_SEQUENCE});
        }
        break;
    case UPDATE_CRDS_SOLIDS_CONFIG:
    case CRDS_OPERATIONS:
        if (crds) {
            blockers |= Bits({RUNNING_SEQUENCE});
        }
        break;
    default:
        break;
    }
    return blockers;
}

// Fills the names without taking m_lock; GetInstance calls it under the instance lock before any
// caller has the pointer. A controller constructed directly keeps empty names unless it is
// assigned from a loaded one.
void CActivityController::LoadActivityName() {
    for (int activity = 0; activity < kActivityCount; ++activity) {
        const UINT id = ForThisBuild(kActivityNameIds[activity]);
        m_astrActivityName[activity] = id != 0 ? TOCGenUtil::LoadStringW(id) : CString();
    }
}

int CActivityController::RefuseIfBlocked(ACTIVITY_MASK activity, CString& message) const {
    CSingleLock lock(&m_lock, TRUE);
    // With activities 0 and 6 running, the mask is 0x41. Asking for 13, whose row is {0, 13, 55},
    // leaves 0x1, so the refusal names only the running sequence. The lock stays held until the
    // text is built, so the list matches the mask that was tested.
    const ULONGLONG blocking = GetBlockConditionBitmask(activity) & m_ullActivityMask;
    if (blocking == 0) {
        return 0;
    }
    CString list;
    // The result can be ignored: blocking is nonzero and table bits stop at 60, so at least one
    // line is appended.
    GetActivityList(blocking, list);
    // The format is our own text module's, never outside input.
    const CString format = TOCGenUtil::LoadStringW(ForThisBuild(kRefusalTextId));
    message.Format(format.GetString(), list);
    return -1;
}
