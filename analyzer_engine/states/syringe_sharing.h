#pragma once

// The time estimates by which the two machines of dual-chamber wet
// chemistry share the syringe: the drain estimate of Wait for Common
// Resource, the rinse estimate of Rinse and the persulfate aspiration of
// TIC Removal. Milliseconds. A syringe size of 0 (not configured) gives no
// estimate to divide by: the syringe part then counts as unbounded, so the
// syringe is neither lent nor taken on the strength of it.
namespace syringe_sharing {

inline constexpr int kUnbounded = 0x7fffffff;

// (drain + pressurise) x 1000, with an acid chase another 25000 plus
// 120000 per whole syringe volume in the chase volume.
int DrainEstimateMs(long long drainSeconds, long long pressurizeSeconds, bool acidChase, double chaseVolume,
                    int syringeSize);

// Wait for Common Resource takes the syringe at once when its own estimate
// is below the time the other machine announced, and defers otherwise.
bool DefersToOtherMachine(int ownEstimateMs, int otherAnnouncedMs);

// One rinse: the drain part plus 60000 x volume / syringe size.
int RinseEstimateMs(int drainPartMs, int rinseVolume, int syringeSize);

// TIC Removal: persulfate / syringe size x 50000 + 10000.
int PersulfateAspirationEstimateMs(double persulfate, int syringeSize);
// The time the syringe stays free while `remainingMs` of sparge remain:
// remaining minus the estimate when the estimate is smaller, else 0.
int FreeSyringeTimeMs(int remainingMs, int estimateMs);
// It is lent only when more than 30000 ms stay free.
bool LendsSyringe(int freeMs);

} // namespace syringe_sharing
