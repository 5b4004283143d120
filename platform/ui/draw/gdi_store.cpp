/*
 * Maps handle numbers to shared objects in one table for the whole process, with a mutex around
 * each access. The table starts with the stock objects; later ones get rising numbers from
 * kFirstDynamicHandle on.
 */
#include "platform/ui/draw/gdi_store.h"

#include "platform/ui/draw/bmp_reader.h"
#include "platform/ui/draw/stock_objects.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace platform::gdi {

namespace {

struct Store {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, ObjectPtr> objects;
    std::uintptr_t next = kFirstDynamicHandle;
};

Store& TheStore() {
    // The language guarantees that a static local is initialised once, even when several threads
    // arrive together.
    static Store* store = [] {
        auto* s = new Store; // lives to the end of the process: handles may be released late
        for (const auto& [id, object] : MakeStockObjects()) s->objects.emplace(id, object);
        return s;
    }();
    return *store;
}

} // namespace

HGDIOBJ Add(ObjectPtr object) {
    Store& store = TheStore();
    std::lock_guard guard(store.lock);
    const std::uintptr_t id = store.next++;
    store.objects.emplace(id, std::move(object));
    return reinterpret_cast<HGDIOBJ>(id);
}

ObjectPtr Find(HGDIOBJ handle) {
    Store& store = TheStore();
    std::lock_guard guard(store.lock);
    const auto found = store.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    // The pointer is copied under the lock, so the caller's object stays alive if another thread
    // removes the handle.
    return found == store.objects.end() ? nullptr : found->second;
}

bool Remove(HGDIOBJ handle) {
    const auto id = reinterpret_cast<std::uintptr_t>(handle);
    // A stock handle reports success without being erased; null reports failure.
    if (id < kFirstDynamicHandle) return id != 0 && Find(handle) != nullptr;
    Store& store = TheStore();
    std::lock_guard guard(store.lock);
    return store.objects.erase(id) == 1;
}

ObjectPtr NewBitmap(int width, int height) {
    // The product is formed in 64 bits so that it cannot overflow.
    if (width <= 0 || height <= 0 || width > platform::ui::kMaxBitmapSide || height > platform::ui::kMaxBitmapSide ||
        std::int64_t{width} * height > platform::ui::kMaxBitmapPixels) {
        return nullptr;
    }
    auto object = std::make_shared<Object>();
    object->kind = Kind::Bitmap;
    object->image = QImage(width, height, QImage::Format_RGB32);
    // QImage signals a failed allocation by a null image.
    if (object->image.isNull()) return nullptr;
    object->image.fill(0xFF000000u);
    return object;
}

} // namespace platform::gdi
