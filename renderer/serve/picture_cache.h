// The drawn pictures that the server keeps, bounded by their bytes, the least recently used going first.
#pragma once

#include "renderer/serve/picture_png.h"

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class PictureCache {
public:
    explicit PictureCache(size_t capacityBytes) : capacity_(capacityBytes) {}

    // The picture stored under the key, now the most recently used; null when none is.
    std::shared_ptr<const PicturePng> Find(const std::string& key);
    // Stores the picture under the key and drops the least recently used ones until the bytes fit;
    // a picture larger than the whole capacity is not kept.
    void Add(const std::string& key, std::shared_ptr<const PicturePng> picture);
    // The bytes of the pictures kept, their keys included.
    size_t Bytes();

private:
    using Entry = std::pair<std::string, std::shared_ptr<const PicturePng>>;
    static size_t BytesOf(const Entry& entry);

    const size_t capacity_;
    std::mutex mutex_;
    std::list<Entry> entries_; // the most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> byKey_;
    size_t bytes_ = 0;
};
