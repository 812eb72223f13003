/*
 * Chooses the viewer's banner text, counting UTF-8 characters rather than bytes against the
 * two-character minimum.
 */
#include "core/HostCacheViewer.h"

#include "core/Utf8.h"

namespace tarvex {

std::string CacheViewerBanner(std::string_view banner) {
    if (Utf8CharacterCount(banner) < 2) return host_cache_text::kNoBanner;
    return std::string(banner);
}

}  // namespace tarvex
