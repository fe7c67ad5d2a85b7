// The command's output files: checking them before an import, and writing each one so that it
// appears complete or not at all.
#pragma once

#include <orvel/export.h>

#include <string>

namespace orv::cli {

/// Whether `path` can receive a graph: its extension names a format of orv::exportFormats(),
/// it is not a folder, and its folder exists and lets a file be created in it. False with a
/// message naming the path and the reason otherwise (for an unknown extension, the message
/// lists the known ones). Leaves nothing behind.
bool checkOutputFile(const std::string& path, std::string& error);

/// Writes `graph` to `path` in the format of its extension. The file is written under a
/// temporary name in the same folder and renamed to `path` once complete, so `path` is either
/// the complete new file or, on failure, exactly what it was before (absent or the old file).
/// A file it replaces keeps its permissions; a new one gets those the umask allows. False
/// with a message naming the path and the reason when the file cannot be written completely.
bool writeOutputFile(const orv::Graph& graph, const std::string& path,
                     const orv::ExportOptions& options, std::string& error);

} // namespace orv::cli
