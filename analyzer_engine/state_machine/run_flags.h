#pragma once

// The process-wide values of a run that the two state machines, their
// controller, the states, the hardware macros and the watchers read and set
// from their own threads. Each is a single atomic word, so no lock is needed
// to read or write one; sequences that must see several of them at once take
// the controller's lock.
#include <array>
#include <atomic>

struct RunFlags {
    // Set by an accepted abort and by system errors; cleared when the Standby
    // state prepares and by the run start. Ends every wait of the engine.
    static inline std::atomic<bool> systemAbort{false};
    // Set when an Abort state begins its work, so that the other machine
    // leaves the abort to it.
    static inline std::atomic<bool> abortProcessingStarted{false};
    // Set by the detection states while results wait to be published, with
    // the id of the machine that made them.
    static inline std::atomic<bool> publicationPending{false};
    static inline std::atomic<int> lastPublisher{0};
    // Set for the rest of the process's life by the shut-down.
    static inline std::atomic<bool> deviceShuttingDown{false};
    // A user-scheduled pause waits for the end of the current replicate.
    static inline std::atomic<bool> scheduledPausePending{false};

    // One value per machine, indexed by StateMachineID (1 and 2; 0 unused).
    using PerMachine = std::array<std::atomic<bool>, 3>;
    // The machine's run thread (or, for machine 1, the initialisation
    // thread) is running it.
    static inline PerMachine machineThreadActive{};
    // A pause wants the machine stopped at its next pause point.
    static inline PerMachine internalPauseRequest{};
    static inline PerMachine userPauseRequest{};
    // The machine's thread is stopped at a pause point.
    static inline PerMachine held{};
    // The machine's thread is in a wait that does nothing to the hardware,
    // so a pause request counts it as stopped.
    static inline PerMachine waitingSection{};

    // The initialisation thread (Power Up at start-up) runs machine 1.
    static inline std::atomic<bool> initThreadActive{false};
    // The state-time updater runs, and the condition of its loop.
    static inline std::atomic<bool> updaterThreadActive{false};
    static inline std::atomic<bool> updaterRun{false};

    // Holders of the shared stages: 0 free, else the holding machine's id.
    enum StageLock { kPreProcessing, kReplicatePreparation, kReplicateProcessing, kDetector, kCommonResource };
    static inline std::array<std::atomic<int>, 5> stageLocks{};
    // The shared-step owner slots the states and the outlier processing set;
    // slot kMultiplexing is the multiplexing lock.
    static constexpr int kOutlierReplicateOwner = 0;
    static constexpr int kMultiplexing = 1;
    static constexpr int kBlankEvaluationOwner = 2;
    static constexpr int kPassFailRerunOwner = 3;
    static constexpr int kCalibCriteriaOwner = 4;
    static inline std::array<std::atomic<int>, 5> sharedStepOwners{};
    // The machine whose row a pass/fail re-run repeats.
    static inline std::atomic<int> passFailRerunSourceSM{0};
    // The run is the wake-up clean-up run.
    static inline std::atomic<bool> cleanUpRun{false};

    // Run-wide values of the states: the Standby state is being prepared,
    // and the sequence row id of the last row Prepare Sample prepared (-1
    // none).
    static inline std::atomic<bool> standbyInProgress{false};
    static inline std::atomic<int> lastSamplePrepared{-1};
    // A machine has taken on ending this pass through the sequence, so the
    // other one steps aside however late it finds the cursor empty.
    static inline std::atomic<bool> sequenceEndClaimed{false};
    // 1 unless outlier processing still asks for further replicates.
    static inline std::atomic<int> outlierProcessingFlag{1};

    // Gas saver mode being entered or left, an abort asked for during such a
    // transition.
    static inline std::atomic<bool> gasSaverEntering{false};
    static inline std::atomic<bool> gasSaverLeaving{false};
    static inline std::atomic<bool> gasSaverTransitionAbort{false};
    // The analyser is in gas saver mode.
    static inline std::atomic<bool> gasSaverActive{false};

    // The CRDS Sniff state has taken the run's first sniff, and the split
    // fraction it measured is available.
    static inline std::atomic<bool> firstSniffTaken{false};
    static inline std::atomic<bool> sniffSplitAvailable{false};
    // That split fraction for the Solids-EFC, in percent.
    static inline std::atomic<float> sniffSplitFraction{0.0f};

    // True for the two machine ids.
    static bool IsMachineId(int id) { return id == 1 || id == 2; }
};
