// The drawn pictures that the server keeps, bounded by their bytes, the least recently used going first.
#include "picture_cache.h"

std::shared_ptr<const PicturePng> PictureCache::Find(const std::string& key)
{
    std::lock_guard lock(mutex_);
    const auto found = byKey_.find(key);
    if (found == byKey_.end())
        return nullptr;
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->second;
}

void PictureCache::Add(const std::string& key, std::shared_ptr<const PicturePng> picture)
{
    std::lock_guard lock(mutex_);
    if (const auto found = byKey_.find(key); found != byKey_.end()) {
        bytes_ -= BytesOf(*found->second);
        entries_.erase(found->second);
        byKey_.erase(found);
    }
    Entry entry{key, std::move(picture)};
    if (BytesOf(entry) > capacity_)
        return;
    bytes_ += BytesOf(entry);
    entries_.push_front(std::move(entry));
    byKey_.emplace(key, entries_.begin());
    while (bytes_ > capacity_) {
        bytes_ -= BytesOf(entries_.back());
        byKey_.erase(entries_.back().first);
        entries_.pop_back();
    }
}

size_t PictureCache::Bytes()
{
    std::lock_guard lock(mutex_);
    return bytes_;
}

size_t PictureCache::BytesOf(const Entry& entry)
{
    const PicturePng& picture = *entry.second;
    // The key is stored twice (the list and the map); a little for the nodes themselves.
    constexpr size_t kNodeBytes = 128;
    return picture.png.size() + picture.oneColor.value_or("").size() + 2 * entry.first.size() + kNodeBytes;
}
