#include "platform/os/clock_anchor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <thread>

namespace platform::clock_detail {

// Lock-free atomics of these sizes hold no address of the process, so they
// work in memory that several processes map.
static_assert(std::atomic<std::int64_t>::is_always_lock_free && std::atomic<double>::is_always_lock_free);

struct AnchorCell::Layout {
    static constexpr std::uint32_t kMagic = 0x51434c4b; // file format and version
    std::uint32_t magic = kMagic;
    // Odd while a writer changes the fields. Every access is sequentially
    // consistent, so that a reader's check of it needs no fences.
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<std::int64_t> hostNs{0};
    std::atomic<std::int64_t> platformNs{0};
    std::atomic<double> scale{1.0};
    std::atomic<std::int64_t> debtNs{0};
    pthread_mutex_t writers;

    explicit Layout(const Anchor& initial, bool shared) {
        Store(initial);
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        if (shared) {
            pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
            // A process that dies while it writes leaves the lock to the others.
            pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
        }
        pthread_mutex_init(&writers, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }

    void Store(const Anchor& anchor) {
        hostNs.store(anchor.hostNs);
        platformNs.store(anchor.platformNs);
        scale.store(anchor.scale);
        debtNs.store(anchor.debtNs);
    }
};

AnchorCell::AnchorCell(const Anchor& initial) : AnchorCell(new Layout(initial, false), false) {}

AnchorCell::AnchorCell(Layout* layout, bool mapped) : m_layout(layout), m_mapped(mapped) {}

AnchorCell::~AnchorCell() {
    if (m_mapped) {
        ::munmap(m_layout, sizeof(Layout));
        return;
    }
    pthread_mutex_destroy(&m_layout->writers);
    delete m_layout;
}

std::unique_ptr<AnchorCell> AnchorCell::Shared(const std::string& path, const Anchor& initial) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    // The first process lays the file out while the others wait to map it.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat status {};
    const bool fresh = ::fstat(fd, &status) == 0 && status.st_size == 0;
    void* memory = MAP_FAILED;
    if ((fresh && ::ftruncate(fd, sizeof(Layout)) == 0) ||
        (!fresh && status.st_size == static_cast<off_t>(sizeof(Layout)))) {
        memory = ::mmap(nullptr, sizeof(Layout), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    Layout* layout = nullptr;
    if (memory != MAP_FAILED) {
        layout = fresh ? new (memory) Layout(initial, true) : static_cast<Layout*>(memory);
        if (layout->magic != Layout::kMagic) {
            ::munmap(memory, sizeof(Layout));
            layout = nullptr;
        }
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return layout == nullptr ? nullptr : std::unique_ptr<AnchorCell>(new AnchorCell(layout, true));
}

Anchor AnchorCell::Read() const {
    for (;;) {
        const std::uint32_t before = m_layout->sequence.load();
        if (before % 2 != 0) { // a writer held off the processor halfway
            std::this_thread::yield();
            continue;
        }
        Anchor anchor;
        anchor.hostNs = m_layout->hostNs.load();
        anchor.platformNs = m_layout->platformNs.load();
        anchor.scale = m_layout->scale.load();
        anchor.debtNs = m_layout->debtNs.load();
        if (m_layout->sequence.load() == before)
            return anchor;
    }
}

void AnchorCell::Update(const std::function<void(Anchor&)>& change) {
    if (pthread_mutex_lock(&m_layout->writers) == EOWNERDEAD) {
        // The fields are whole: a dead writer left at most an odd sequence.
        pthread_mutex_consistent(&m_layout->writers);
        if (m_layout->sequence.load() % 2 != 0)
            m_layout->sequence.fetch_add(1);
    }
    Anchor anchor = Read();
    change(anchor);
    const std::uint32_t sequence = m_layout->sequence.load();
    m_layout->sequence.store(sequence + 1);
    m_layout->Store(anchor);
    m_layout->sequence.store(sequence + 2);
    pthread_mutex_unlock(&m_layout->writers);
}

} // namespace platform::clock_detail
