// The newest-file pick of the main dialog: the latest-written directory entry that
// matches a pattern.
#pragma once

#include <string>

// pattern is a folder (ending with '/', or empty for the current folder) followed by
// a name pattern with '*' and '?', matched without regard to ASCII case as the
// original platform matches names. Folders count as entries too. Times are compared
// in whole seconds and only a strictly later entry replaces the best so far, so
// among equal times the first one enumerated wins. Returns 1 with the full path,
// or 0 when nothing matches.
int FindNewestFile(const std::string& pattern, std::string& path);
