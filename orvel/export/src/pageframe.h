// The frame of the map page: its HTML with the style and the scripts inlined, generated at build
// time from orvel/export/page (see embed.py there), so that an installed orvel needs no data
// files.
#pragma once

#include <string_view>

namespace orv::output {

/// The page is beforeTitle, the title (HTML text), beforeData, the data (JSON that holds no
/// "<"), afterData.
struct PageFrame {
    std::string_view beforeTitle, beforeData, afterData;
};

const PageFrame& mapPageFrame();

} // namespace orv::output
