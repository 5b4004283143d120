#pragma once

// The detection a machine's Wait for Detector state enters once it holds
// the detector: the state before it names it.
class CState1;
class CStateMachine1;

namespace wait_for_detector {

// Primary-analysis bits of the detections; kNone leads to Standby.
inline constexpr int kTIC = 1;
inline constexpr int kTOC = 2;
inline constexpr int kTC = 4;
inline constexpr int kPOC = 8;
inline constexpr int kTNb = 16;
inline constexpr int kNone = 32;

// Stores the detection in the machine's Wait for Detector state and returns
// that state.
CState1* WithNextDetection(CStateMachine1& machine, int detection);
// The stored detection (kNone when none, or when a class registered in the
// state's place runs the row).
int NextDetection(const CStateMachine1& machine);

} // namespace wait_for_detector
