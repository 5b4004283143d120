#pragma once

// Where the scaled clock keeps its anchor (the host instant and the platform
// time it stands for, the scale, and the host time it has yet to stand
// still): in the process's own memory, or in a file that the processes of one
// simulated device map, so that they live by one time. Readers take a
// consistent copy without a lock; writers take turns.
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::clock_detail {

struct Anchor {
    std::int64_t hostNs = 0; // steady clock
    std::int64_t platformNs = 0;
    double scale = 1.0;
    std::int64_t debtNs = 0; // host time the clock is still to stand still
};

class AnchorCell {
public:
    // In the process's own memory.
    explicit AnchorCell(const Anchor& initial);
    // Mapped from `path`: the first process to map it starts it at
    // `initial`, the later ones take what it holds. Nothing when the file
    // cannot be created or mapped, or holds something else.
    static std::unique_ptr<AnchorCell> Shared(const std::string& path, const Anchor& initial);
    ~AnchorCell();
    AnchorCell(const AnchorCell&) = delete;
    AnchorCell& operator=(const AnchorCell&) = delete;

    Anchor Read() const;
    // Changes the anchor, one writer at a time in every process mapping it.
    void Update(const std::function<void(Anchor&)>& change);

private:
    struct Layout;
    AnchorCell(Layout* layout, bool mapped);

    Layout* m_layout;
    bool m_mapped;
};

} // namespace platform::clock_detail
