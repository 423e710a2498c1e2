// A running hash of a file's bytes, for the store's own files alone: xxHash, compiled in from its
// header, so nothing more is loaded.
#pragma once

#include <cstdint>
#include <string_view>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace labeldesk {

// To tell whether a file's bytes are still those read.
class ContentHash {
  public:
    ContentHash() { XXH3_64bits_reset(&State); }
    void Add(std::string_view bytes) { XXH3_64bits_update(&State, bytes.data(), bytes.size()); }
    std::uint64_t Value() const { return XXH3_64bits_digest(&State); }

  private:
    XXH3_state_t State;
};

}  // namespace labeldesk
